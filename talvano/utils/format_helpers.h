#pragma once

#include <QString>

#include <chrono>

namespace talvano {

// "MM:SS" of the minutes and seconds modulo 60; hours are dropped.
QString printDuration(std::chrono::milliseconds duration);

// The MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString generateMd5(const QString& text);

} // namespace talvano
