/*
 * Turns decoded 4:2:0 pictures into BGRA and paints artificial ones, moving bars or one flat
 * colour, straight into planes the caller owns. Nothing is kept between calls, so the bars move
 * because the caller passes a growing frame number. The triple from yuvOfColour is in the order
 * paintFlat expects. Both painters write just the visible width of each row and leave stride
 * padding alone.
 */
#include "platform/parlo/sip/sip_video_frames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include <libyuv/convert_argb.h>

namespace platform::parlo::sip {

namespace {

// White, yellow, cyan, green, magenta, red, blue, black as Y, U, V.
const uint8_t bars[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                            {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

} // namespace

bool BgraConverter::convert(uint8_t* const planes[3], const int strides[3], int width, int height, uint8_t* bgra) {
    if (width <= 0 || height <= 0 || !planes[0] || !planes[1] || !planes[2] || !bgra)
        return false;
    // libyuv's ARGB is B, G, R, A in memory; studio-range BT.601 as the decoders give it.
    return libyuv::I420ToARGB(planes[0], strides[0], planes[1], strides[1], planes[2], strides[2], bgra, width * 4,
                              width, height) == 0;
}

void paintTestPattern(uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v, int vStride, int width,
                      int height, uint64_t frame) {
    if (width <= 0 || height <= 0)
        return;
    // Even, so that bar edges fall between chroma pairs, and at least 2, so that narrow pictures
    // do not divide by zero. Unshifted at width 120 a bar is 14 wide, and pixels 112 to 119 reach
    // index 8, which wraps to white.
    const int barWidth = std::max(2, width / 8) & ~1;
    // Reduced in 64 bits before the cast, so a large frame number still fits an int. Frame 200 at
    // width 640 gives 800 % 640 = 160, two bars of 80 to the left.
    const int shift = static_cast<int>((frame * 4) % static_cast<uint64_t>(width));
    auto bar = [&](int x) { return bars[((x + shift) % width / barWidth) % 8]; };
    for (int x = 0; x < width; ++x)
        y[x] = bar(x)[0];
    for (int row = 1; row < height; ++row)
        std::memcpy(y + static_cast<std::ptrdiff_t>(row) * yStride, y, static_cast<std::size_t>(width));
    // Rounded up so that an odd last column or row still gets chroma: 5x3 needs 3x2 samples.
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int x = 0; x < cw; ++x) {
        u[x] = bar(2 * x)[1];
        v[x] = bar(2 * x)[2];
    }
    for (int row = 1; row < ch; ++row) {
        std::memcpy(u + static_cast<std::ptrdiff_t>(row) * uStride, u, static_cast<std::size_t>(cw));
        std::memcpy(v + static_cast<std::ptrdiff_t>(row) * vStride, v, static_cast<std::size_t>(cw));
    }
}

std::optional<std::array<uint8_t, 3>> yuvOfColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    // Cannot throw: the check above left exactly six hex digits.
    const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
    const double r = static_cast<double>((rgb >> 16) & 0xff), g = static_cast<double>((rgb >> 8) & 0xff),
                 b = static_cast<double>(rgb & 0xff);
    auto clip = [](double x) { return static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 255L)); };
    // "#ff0000" gives 81.48, 90.2 and 240, rounded to 81, 90, 240, the same as the red bar.
    return std::array<uint8_t, 3>{clip(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
                                  clip(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
                                  clip(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}

void paintFlat(uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v, int vStride, int width, int height,
               const std::array<uint8_t, 3>& yuv) {
    if (width <= 0 || height <= 0)
        return;
    for (int row = 0; row < height; ++row)
        std::memset(y + static_cast<std::ptrdiff_t>(row) * yStride, yuv[0], static_cast<std::size_t>(width));
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int row = 0; row < ch; ++row) {
        std::memset(u + static_cast<std::ptrdiff_t>(row) * uStride, yuv[1], static_cast<std::size_t>(cw));
        std::memset(v + static_cast<std::ptrdiff_t>(row) * vStride, yuv[2], static_cast<std::size_t>(cw));
    }
}

} // namespace platform::parlo::sip
