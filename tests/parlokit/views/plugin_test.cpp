// The video-texture plug-in on the engine stand-in.
#include "video_fixture.h"

#include "support/run_task.h"

#include <QTest>

#include <vector>

using namespace videotest;

// Drives the video-texture plug-in through its method channel and checks the results against the
// textures it holds. A renderer name registered over the channel yields an integer texture id, and
// the same name finds the texture object in the plug-in until it is unregistered. Frames enter a
// texture through onFrame, called by the test itself or by the decoding engine, and leave through
// copyPixelBuffer. The last test follows ownership: plug-in and engine callback both keep a
// texture alive, so it ends when neither holds it.
class ParlokitPluginTest : public VideoStateTest {
protected:
    // Runs the channel's task to its end, so a test can compare the outcome at once. The argument
    // is JSON, which lets a test pass a value of the wrong type.
    platform::MethodOutcome call(const char* method, nlohmann::ordered_json argument) {
        return testsupport::runTask(registrar.methodChannel(QStringLiteral("parlokit"))
                                        .invokeMethod(QString::fromLatin1(method), std::move(argument)));
    }
};

TEST_F(ParlokitPluginTest, OneTexturePerRendererUntilItIsForgotten) {
    startEngine();
    const auto first = call("RendererRegisterTexture", "r1");
    ASSERT_TRUE(first.isSuccess());
    ASSERT_TRUE(first.value().is_number_integer());
    EXPECT_EQ(call("RendererRegisterTexture", "r1"), first);
    const auto other = call("RendererRegisterTexture", "r2");
    EXPECT_NE(other, first);

    // Unregistering a name that has no texture still succeeds and echoes the name back.
    EXPECT_EQ(call("RendererUnregisterTexture", "nothing"), platform::MethodOutcome::success("nothing"));
    EXPECT_TRUE(plugin->texture(QStringLiteral("r1")));
    EXPECT_EQ(call("RendererUnregisterTexture", "r1"), platform::MethodOutcome::success("r1"));
    EXPECT_FALSE(plugin->texture(QStringLiteral("r1")));
    const auto again = call("RendererRegisterTexture", "r1");
    // Registering after a forget gives a fresh id, so an old id cannot come to mean the new
    // texture.
    EXPECT_NE(again, first);
    EXPECT_TRUE(call("Other", "r1").isNotImplemented());
    EXPECT_TRUE(call("RendererRegisterTexture", 5).isError());
}

TEST_F(ParlokitPluginTest, TheSlotKeepsOnlyTheNewestFrame) {
    startEngine();
    plugin->createTexture(QStringLiteral("r1"));
    const auto texture = plugin->texture(QStringLiteral("r1"));
    std::vector<uint8_t> a(4 * 3 * 4, 0x11), b(4 * 3 * 4, 0x22);
    EXPECT_FALSE(texture->onFrame(nullptr, 0, 4, 3));
    EXPECT_EQ(texture->pendingFrames(), 0);
    EXPECT_FALSE(texture->onFrame(a.data(), 0, 0, 3)) << "no width";
    EXPECT_FALSE(texture->onFrame(a.data(), 0, 4, -3)) << "negative height";
    EXPECT_EQ(texture->pendingFrames(), 0);
    ASSERT_TRUE(texture->onFrame(a.data(), 0, 4, 3));
    ASSERT_TRUE(texture->onFrame(b.data(), 0, 4, 3));
    EXPECT_EQ(texture->pendingFrames(), 1);
    const QImage taken = texture->copyPixelBuffer();
    ASSERT_EQ(taken.size(), QSize(4, 3));
    // Pixel (3, 2) is the last of the 4 by 3 frame. Its alpha byte went in as 0x22 and reads as
    // opaque: 0xff222222.
    EXPECT_EQ(taken.pixel(3, 2), 0x22222222u | 0xff000000u) << "the second frame";
    EXPECT_TRUE(texture->copyPixelBuffer().isNull());
    EXPECT_EQ(texture->lastWidth(), 4);
    EXPECT_EQ(texture->lastHeight(), 3);
    // Three refused and two accepted calls count from -1 to 4; the timestamp argument was 0
    // throughout.
    EXPECT_EQ(texture->lastTimestamp(), 4) << "every callback counts, from -1";
}

TEST_F(ParlokitPluginTest, EngineFramesReachTheTextureAndEndWithTheRenderer) {
    startEngine();
    startDecoding(QStringLiteral("r1"), 64, 48);
    ASSERT_TRUE(waitFor([&] { return videoState().renderers.contains(QStringLiteral("r1")); }));
    plugin->createTexture(QStringLiteral("r1"));
    const int64_t oldId = plugin->texture(QStringLiteral("r1"))->textureId();
    // A weak pointer, since a shared one held here would keep the texture from ending.
    std::weak_ptr<host::Texture> old = plugin->texture(QStringLiteral("r1"));
    ASSERT_TRUE(waitFor([&] { return !old.lock()->copyPixelBuffer().isNull(); }));

    // Forgotten by the plug-in, it lives on while the engine holds its callback; a newer
    // texture of the renderer takes the callback over and the old one ends.
    (void)call("RendererUnregisterTexture", "r1");
    EXPECT_TRUE(registrar.textures()->contains(oldId));
    plugin->createTexture(QStringLiteral("r1"));
    auto newer = plugin->texture(QStringLiteral("r1"));
    ASSERT_TRUE(waitFor([&] { return old.expired(); }));
    EXPECT_FALSE(registrar.textures()->contains(oldId));
    const int64_t seen = newer->lastTimestamp();
    // Needs at least three further callbacks, so the old texture's end did not detach the newer
    // one.
    ASSERT_TRUE(waitFor([&] { return newer->lastTimestamp() > seen + 2; })) << "its callback stayed";

    // The engine drops the renderer: after the plug-in forgets it, the texture ends.
    std::weak_ptr<host::Texture> last = newer;
    const int64_t newId = newer->textureId();
    // The test's own reference has to go first, or the wait for expiry below would time out.
    newer.reset();
    (void)call("RendererUnregisterTexture", "r1");
    stopDecoding(QStringLiteral("r1"));
    ASSERT_TRUE(waitFor([&] { return last.expired(); }));
    EXPECT_FALSE(registrar.textures()->contains(newId));
}
