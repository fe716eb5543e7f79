// The texture's one frame slot between a producer thread and a painting consumer; meant to be
// run in a ThreadSanitizer build as well (flags as in scripts/tsan).
#include "host/plugins/parlokit/parlokit_plugin.h"
#include "parlokit/views/video_surface.h"

#include "platform/parlo/parlosim.h"
#include "platform/parlo/sip/sip_video_frames.h"

#include <QCoreApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int32_t frameWidth = 64;
constexpr int32_t frameHeight = 36;

// The frame number in the first pixel (blue, green, red bytes; alpha opaque).
void stamp(std::vector<uint8_t>& frame, uint32_t number) {
    frame[0] = static_cast<uint8_t>(number);
    frame[1] = static_cast<uint8_t>(number >> 8);
    frame[2] = static_cast<uint8_t>(number >> 16);
    frame[3] = 255;
}

uint32_t numberOf(const QImage& image) {
    return image.pixel(0, 0) & 0xffffffu;
}

// The one colour of the whole image, or none when any pixel differs from the first.
std::optional<QRgb> soleColour(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (row[x] != first)
                return std::nullopt;
        }
    }
    return first;
}

} // namespace

TEST(TextureSlot, AProducerThreadAndAPaintingConsumerShareOnlyTheNewestFrame) {
    parlosim_reset();
    platform::PluginRegistrar registrar;
    auto plugin = host::ParlokitPlugin::registerWithRegistrar(registrar);
    const int64_t id = plugin->createTexture(QStringLiteral("slot"));
    std::weak_ptr<host::Texture> weak = plugin->texture(QStringLiteral("slot"));
    auto texture = weak.lock();
    parlokit::VideoSurface surface(registrar.textures(), id);
    surface.resize(frameWidth, frameHeight);
    surface.setVideoRect(QRectF(0, 0, frameWidth, frameHeight));

    constexpr uint32_t frames = 3000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<uint8_t> frame(static_cast<std::size_t>(frameWidth) * frameHeight * 4, 0x40);
        for (uint32_t n = 1; n <= frames; ++n) {
            stamp(frame, n);
            EXPECT_TRUE(texture->onFrame(frame.data(), n, frameWidth, frameHeight));
        }
        done = true;
    });

    std::mt19937 random(7);
    QImage canvas(frameWidth, frameHeight, QImage::Format_ARGB32_Premultiplied);
    uint32_t last = 0;
    bool pendingAtMostOne = true;
    while (!done) {
        pendingAtMostOne = pendingAtMostOne && texture->pendingFrames() <= 1;
        switch (random() % 3) {
        case 0: { // the view paints on a frame notice
            QCoreApplication::processEvents();
            (void)surface.grab();
            break;
        }
        case 1: { // a paint that takes the frame itself
            const QImage frame = texture->copyPixelBuffer();
            if (!frame.isNull()) {
                const uint32_t n = numberOf(frame);
                EXPECT_GT(n, last) << "an older frame came after a newer one";
                last = n;
                QPainter painter(&canvas);
                painter.drawImage(0, 0, frame);
            }
            break;
        }
        default:
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
        }
    }
    producer.join();
    EXPECT_TRUE(pendingAtMostOne);
    // How many frames the race dropped depends on the scheduler; two frames with no paint
    // between them always leave only the newer one.
    std::vector<uint8_t> frame(static_cast<std::size_t>(frameWidth) * frameHeight * 4, 0x40);
    stamp(frame, frames + 1);
    ASSERT_TRUE(texture->onFrame(frame.data(), frames + 1, frameWidth, frameHeight));
    stamp(frame, frames + 2);
    ASSERT_TRUE(texture->onFrame(frame.data(), frames + 2, frameWidth, frameHeight));
    EXPECT_EQ(texture->pendingFrames(), 1);
    const QImage newest = texture->copyPixelBuffer();
    ASSERT_FALSE(newest.isNull());
    EXPECT_EQ(numberOf(newest), frames + 2);
    EXPECT_TRUE(texture->copyPixelBuffer().isNull());

    // A frame left in the slot goes with the texture: forgotten by the plug-in, dropped by the engine.
    ASSERT_TRUE(texture->onFrame(std::vector<uint8_t>(frameWidth * frameHeight * 4).data(), 0, frameWidth,
                                 frameHeight));
    EXPECT_EQ(texture->pendingFrames(), 1);
    texture.reset();
    EXPECT_TRUE(plugin->handleMethodCall(QStringLiteral("RendererUnregisterTexture"), "slot").isSuccess());
    parlosim_reset(); // the engine lets go of the callback
    QCoreApplication::processEvents();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(registrar.textures()->contains(id));
}

// Frames go into reused pixels: a frame a view still holds keeps its pixels while later frames
// come in, and a frame of another size comes out at its own size with its own pixels.
TEST(TextureSlot, AHeldFrameKeepsItsPixelsAndEachFrameHasItsOwnSize) {
    parlosim_reset();
    platform::PluginRegistrar registrar;
    auto plugin = host::ParlokitPlugin::registerWithRegistrar(registrar);
    (void)plugin->createTexture(QStringLiteral("sizes"));
    auto texture = plugin->texture(QStringLiteral("sizes"));
    ASSERT_TRUE(texture);

    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{64, 36}, {64, 36}, {32, 18}, {64, 36}, {65, 37}, {65, 37}, {1, 1}};
    std::vector<QImage> held;
    uint32_t number = 0;
    for (const auto& size : sizes) {
        // Several frames between takes, so that displaced pixels go back to be refilled.
        for (int i = 0; i < 3; ++i) {
            std::vector<uint8_t> frame(static_cast<std::size_t>(size.width) * size.height * 4,
                                       static_cast<uint8_t>(++number));
            stamp(frame, number);
            ASSERT_TRUE(texture->onFrame(frame.data(), number, size.width, size.height));
        }
        const QImage taken = texture->copyPixelBuffer();
        ASSERT_FALSE(taken.isNull());
        EXPECT_EQ(taken.size(), QSize(size.width, size.height));
        EXPECT_EQ(numberOf(taken), number);
        held.push_back(taken);
    }
    // Every frame taken still shows what it showed when taken, down to its last pixel.
    uint32_t expected = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        expected += 3;
        const QImage& image = held[i];
        EXPECT_EQ(numberOf(image), expected) << "frame " << i;
        const QRgb last = image.pixel(image.width() - 1, image.height() - 1);
        const uint8_t fill = static_cast<uint8_t>(expected);
        if (image.width() * image.height() > 1) {
            EXPECT_EQ(last, qRgb(fill, fill, fill)) << "frame " << i;
        }
    }
    held.clear();
    EXPECT_TRUE(texture->copyPixelBuffer().isNull());
}

// The view paints the frame into its box and black around it, also where an earlier, larger
// box left a frame's pixels behind.
TEST(TextureSlot, TheViewPaintsBlackAroundTheFramesBox) {
    parlosim_reset();
    platform::PluginRegistrar registrar;
    auto plugin = host::ParlokitPlugin::registerWithRegistrar(registrar);
    const int64_t id = plugin->createTexture(QStringLiteral("box"));
    auto texture = plugin->texture(QStringLiteral("box"));
    parlokit::VideoSurface surface(registrar.textures(), id);
    surface.resize(100, 100);
    const std::vector<uint8_t> frame(static_cast<std::size_t>(frameWidth) * frameHeight * 4, 0x40);
    const QRgb grey = qRgb(0x40, 0x40, 0x40);
    const QRgb black = qRgb(0, 0, 0);

    const struct {
        QRectF box;
        QPoint inside;
        QPoint outside;
    } cases[] = {
        {QRectF(0, 0, 100, 100), QPoint(50, 50), QPoint(-1, -1)},
        {QRectF(0, 21.5, 100, 56.25), QPoint(50, 50), QPoint(50, 10)},
        {QRectF(0, 21.5, 100, 56.25), QPoint(50, 22), QPoint(50, 79)},
        {QRectF(20.25, 0, 59.5, 100), QPoint(50, 50), QPoint(10, 50)},
        {QRectF(20.25, 0, 59.5, 100), QPoint(21, 50), QPoint(80, 50)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(texture->onFrame(frame.data(), 0, frameWidth, frameHeight));
        surface.setVideoRect(c.box);
        const QImage shown = surface.grab().toImage();
        EXPECT_EQ(shown.pixel(c.inside), grey) << c.box.x() << "," << c.box.y();
        if (c.outside.x() >= 0) {
            EXPECT_EQ(shown.pixel(c.outside), black) << c.box.x() << "," << c.box.y();
        }
    }
}

// The engine's display converts each decoded picture into one scratch frame that it overwrites
// right after the callback. Frames of two flat colours in turn, at full speed, must reach the
// view whole: every frame the view paints and every frame a consumer holds is one colour
// throughout, and keeps it while later frames come in.
TEST(TextureSlot, AlternatingDecodedPicturesReachTheViewWithoutTearing) {
    parlosim_reset();
    platform::PluginRegistrar registrar;
    auto plugin = host::ParlokitPlugin::registerWithRegistrar(registrar);
    const int64_t id = plugin->createTexture(QStringLiteral("tear"));
    auto texture = plugin->texture(QStringLiteral("tear"));
    constexpr int width = 320, height = 240;
    parlokit::VideoSurface surface(registrar.textures(), id);
    surface.resize(width, height);
    surface.setVideoRect(QRectF(0, 0, width, height));

    // Two decoded pictures (4:2:0) of one flat colour each, and what the conversion makes of them.
    struct Picture {
        std::vector<uint8_t> y, u, v;
    };
    std::array<Picture, 2> pictures;
    std::array<QRgb, 2> colours{};
    const char* const names[2] = {"#e02010", "#1040d0"};
    platform::parlo::sip::BgraConverter converter;
    std::vector<uint8_t> scratch(static_cast<std::size_t>(width) * height * 4);
    auto convert = [&](const Picture& p) {
        uint8_t* planes[3] = {const_cast<uint8_t*>(p.y.data()), const_cast<uint8_t*>(p.u.data()),
                              const_cast<uint8_t*>(p.v.data())};
        const int strides[3] = {width, width / 2, width / 2};
        return converter.convert(planes, strides, width, height, scratch.data());
    };
    for (int i = 0; i < 2; ++i) {
        const auto yuv = platform::parlo::sip::yuvOfColour(names[i]);
        ASSERT_TRUE(yuv);
        Picture& p = pictures[static_cast<std::size_t>(i)];
        p.y.resize(static_cast<std::size_t>(width) * height);
        p.u.resize(static_cast<std::size_t>(width / 2) * (height / 2));
        p.v.resize(p.u.size());
        platform::parlo::sip::paintFlat(p.y.data(), width, p.u.data(), width / 2, p.v.data(), width / 2, width,
                                        height, *yuv);
        ASSERT_TRUE(convert(p));
        const QImage converted(scratch.data(), width, height, width * 4, QImage::Format_RGB32);
        const auto colour = soleColour(converted);
        ASSERT_TRUE(colour) << names[i] << " converts to more than one colour";
        colours[static_cast<std::size_t>(i)] = *colour;
    }
    ASSERT_NE(colours[0], colours[1]);
    auto known = [&](const std::optional<QRgb>& c) { return c && (*c == colours[0] || *c == colours[1]); };

    constexpr int frames = 4000;
    std::atomic<bool> done{false};
    std::atomic<int> refused{0};
    std::thread producer([&] {
        for (int n = 0; n < frames; ++n) {
            if (!convert(pictures[static_cast<std::size_t>(n % 2)]) ||
                !texture->onFrame(scratch.data(), n, width, height))
                ++refused;
            // the scratch frame is the engine's again: written over as the next picture comes
            std::memset(scratch.data(), 0x7f, scratch.size());
        }
        done = true;
    });

    // The consumer holds a few frames as views do, and looks at each again when it lets it go.
    std::deque<std::pair<QImage, QRgb>> held;
    int taken = 0, painted = 0, torn = 0, changed = 0;
    std::mt19937 random(11);
    while (!done || texture->pendingFrames() > 0) {
        if (random() % 2 == 0) {
            QCoreApplication::processEvents();
            const auto shown = soleColour(surface.grab().toImage());
            ++painted;
            if (surface.framesPainted() > 0 && !known(shown))
                ++torn;
        } else {
            const QImage frame = texture->copyPixelBuffer();
            if (frame.isNull())
                continue;
            ++taken;
            const auto colour = soleColour(frame);
            if (!known(colour)) {
                ++torn;
                continue;
            }
            held.emplace_back(frame, *colour);
            if (held.size() > 3) {
                if (soleColour(held.front().first) != held.front().second)
                    ++changed;
                held.pop_front();
            }
        }
    }
    producer.join();
    for (const auto& [frame, colour] : held) {
        if (soleColour(frame) != colour)
            ++changed;
    }
    EXPECT_EQ(refused.load(), 0);
    EXPECT_GT(taken, 0);
    EXPECT_GT(painted, 0);
    EXPECT_EQ(torn, 0) << "frames of mixed colours out of " << taken << " taken and " << painted << " painted";
    EXPECT_EQ(changed, 0) << "held frames whose pixels were written over";
}
