#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::parlo::sip {

// Decoded pictures (planar 4:2:0) into BGRA rows, packed, in one pass.
class BgraConverter {
public:
    // bgra holds width x height x 4 bytes; false when the picture cannot be converted.
    bool convert(uint8_t* const planes[3], const int strides[3], int width, int height, uint8_t* bgra);
};

// A colour given as "#rrggbb", as Y, U, V (the studio range the decoders assume); nothing when it is not one.
std::optional<std::array<uint8_t, 3>> yuvOfColour(const std::string& text);

// Colour bars that move by four pixels a frame, as a 4:2:0 picture.
void paintTestPattern(uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v, int vStride, int width,
                      int height, uint64_t frame);

// One flat colour (Y, U, V) over the whole 4:2:0 picture.
void paintFlat(uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v, int vStride, int width, int height,
               const std::array<uint8_t, 3>& yuv);

} // namespace platform::parlo::sip
