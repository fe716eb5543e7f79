#pragma once

#include <QString>
#include <string_view>

namespace talvano {

// Registers the pictures compiled into this library (":/assets/…"). Safe to call
// any number of times; the handles call it before they read a file.
void ensureAssetResources();

// "assets/korvel/x16x16/sort.svg" → ":/assets/korvel/x16x16/sort.svg". Empty for
// a path outside "assets/".
QString assetResourcePath(std::string_view assetPath);

} // namespace talvano
