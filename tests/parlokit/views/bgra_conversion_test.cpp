// The SIP engine's conversion of decoded pictures into the BGRA rows its renderers' callbacks get.
#include "platform/parlo/sip/sip_video_frames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr uint8_t guard = 0xab;
constexpr std::size_t guardBytes = 256;

} // namespace

// The rows fill exactly width x height x 4 bytes, whatever the size and the decoder's strides:
// the frame buffer is sized so, and a byte written past it would damage the heap. Every pixel
// has the picture's colour and an opaque alpha.
TEST(BgraConversion, EverySizeFillsItsRowsAndNothingPastThem) {
    const struct {
        int width;
        int height;
        int yPadding; // bytes past each row of the planes, as decoders align them
    } cases[] = {
        {320, 240, 0}, {176, 144, 0}, {174, 144, 0}, {2, 240, 0}, {12, 144, 0},  {33, 17, 0},
        {1, 1, 0},     {7, 7, 0},     {642, 482, 0}, {174, 144, 18}, {33, 17, 31}, {1280, 720, 32},
    };
    const auto yuv = platform::parlo::sip::yuvOfColour("#e02010");
    ASSERT_TRUE(yuv);
    platform::parlo::sip::BgraConverter converter;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " padding " << c.yPadding);
        const int cw = (c.width + 1) / 2, ch = (c.height + 1) / 2;
        const int strides[3] = {c.width + c.yPadding, cw + c.yPadding / 2, cw + c.yPadding / 2};
        std::vector<uint8_t> y(static_cast<std::size_t>(strides[0]) * c.height);
        std::vector<uint8_t> u(static_cast<std::size_t>(strides[1]) * ch), v(u.size());
        platform::parlo::sip::paintFlat(y.data(), strides[0], u.data(), strides[1], v.data(), strides[2], c.width,
                                        c.height, *yuv);
        uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        const std::size_t bytes = static_cast<std::size_t>(c.width) * c.height * 4;
        std::vector<uint8_t> out(bytes + guardBytes, guard);
        ASSERT_TRUE(converter.convert(planes, strides, c.width, c.height, out.data()));

        std::size_t overrun = 0;
        for (std::size_t i = bytes; i < out.size(); ++i) {
            if (out[i] != guard)
                overrun = i - bytes + 1;
        }
        EXPECT_EQ(overrun, 0U) << "bytes written past the frame";
        int wrong = 0;
        for (std::size_t i = 0; i < bytes; i += 4) {
            const int b = out[i], g = out[i + 1], r = out[i + 2], a = out[i + 3];
            if (std::abs(r - 0xe0) > 4 || std::abs(g - 0x20) > 4 || std::abs(b - 0x10) > 4 || a != 255)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "pixels not of the picture's colour, first is " << int(out[2]) << ","
                            << int(out[1]) << "," << int(out[0]) << "," << int(out[3]);
    }
}

TEST(BgraConversion, APictureWithoutPlanesOrSizeIsRefused) {
    platform::parlo::sip::BgraConverter converter;
    std::vector<uint8_t> plane(16, 128), out(64, guard);
    uint8_t* planes[3] = {plane.data(), plane.data(), plane.data()};
    uint8_t* missing[3] = {plane.data(), nullptr, plane.data()};
    const int strides[3] = {4, 2, 2};
    EXPECT_FALSE(converter.convert(planes, strides, 0, 4, out.data()));
    EXPECT_FALSE(converter.convert(planes, strides, 4, -1, out.data()));
    EXPECT_FALSE(converter.convert(missing, strides, 4, 4, out.data()));
    EXPECT_EQ(out, std::vector<uint8_t>(64, guard));
    EXPECT_TRUE(converter.convert(planes, strides, 4, 4, out.data()));
}
