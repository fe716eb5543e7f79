#pragma once

#include <QIcon>

#include <string_view>

namespace talvano {

// The icon of a PNG asset ("assets/…"), read as PNG: a file icon would make the toolkit
// load every image plug-in to find the file's format.
QIcon pngAssetIcon(std::string_view assetPath);

} // namespace talvano
