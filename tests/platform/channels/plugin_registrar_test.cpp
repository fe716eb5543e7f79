/*
 * Checks how a registrar finds channels and owns plug-ins. Handlers made by answering() return a
 * known value, so a reply shows which channel served the call. Names match exactly, registrars
 * share nothing, and plug-ins are released with their registrar.
 */
#include "channel_test_support.h"
#include "platform/channels/plugin_registrar.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using platform::MethodOutcome;
using platform::PluginRegistrar;
using json = nlohmann::ordered_json;

namespace {

// The handler ignores its arguments and returns its own copy of the value.
platform::MethodChannel::Handler answering(json value) {
    return [value](json) -> QCoro::Task<MethodOutcome> { co_return MethodOutcome::success(value); };
}

TEST(PluginRegistrar, ChannelsAreFoundByTheirExactName) {
    PluginRegistrar registrar;
    registrar.methodChannel(QStringLiteral("webpane"))
        .setMethodHandler(QStringLiteral("createBrowser"), answering("webpane"));
    registrar.methodChannel(QStringLiteral("webpane/3"))
        .setMethodHandler(QStringLiteral("loadUrl"), answering("webpane/3"));

    struct Case {
        const char* channel;
        const char* method;
        MethodOutcome expected;
    };
    // One registered name is a prefix of the other, so the crossed row shows that a call does not
    // fall back from "webpane/3" to "webpane". The "Webpane" row shows that case counts.
    const Case cases[] = {
        {"webpane", "createBrowser", MethodOutcome::success("webpane")},
        {"webpane/3", "loadUrl", MethodOutcome::success("webpane/3")},
        {"webpane/3", "createBrowser", MethodOutcome::notImplemented()},
        {"webpane/4", "loadUrl", MethodOutcome::notImplemented()},
        {"Webpane", "createBrowser", MethodOutcome::notImplemented()},
        {"parlokit", "RendererRegisterTexture", MethodOutcome::notImplemented()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(channeltest::await(registrar.methodChannel(QString::fromLatin1(c.channel))
                                         .invokeMethod(QString::fromLatin1(c.method))),
                  c.expected);
    }
}

TEST(PluginRegistrar, InstancesShareNoChannels) {
    PluginRegistrar mainInstance;
    PluginRegistrar chatInstance;
    mainInstance.methodChannel(QStringLiteral("parlokit"))
        .setMethodHandler(QStringLiteral("RendererRegisterTexture"), answering(1));
    EXPECT_EQ(channeltest::await(chatInstance.methodChannel(QStringLiteral("parlokit"))
                                     .invokeMethod(QStringLiteral("RendererRegisterTexture"))),
              MethodOutcome::notImplemented());
}

TEST(PluginRegistrar, KeepsPluginsUnderUniqueKeysInOrder) {
    // Observes the plug-in without keeping it alive.
    std::weak_ptr<int> watch;
    {
        PluginRegistrar registrar;
        auto plugin = std::make_shared<int>(1);
        watch = plugin;
        registrar.addPlugin(QStringLiteral("WebpanePlugin"), std::make_shared<int>(0));
        // Moved in, so that the registrar holds the only strong reference and the check at the end
        // of the block tests its ownership alone.
        registrar.addPlugin(QStringLiteral("ParlokitPlugin"), std::move(plugin));
        // A taken key is refused, and the list below shows that the failed call changed nothing.
        EXPECT_THROW(registrar.addPlugin(QStringLiteral("WebpanePlugin"), nullptr), std::invalid_argument);
        // Order of adding, not alphabetical order, which would put ParlokitPlugin first.
        EXPECT_EQ(registrar.pluginKeys(),
                  (QStringList{QStringLiteral("WebpanePlugin"), QStringLiteral("ParlokitPlugin")}));
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

} // namespace
