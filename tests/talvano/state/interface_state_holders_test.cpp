/*
 * Checks the small state holders of the interface through a provider container: the values they
 * start with, what they hold after a write through their notifier, and when a value is given up.
 * Each test has its own container, and a case that needs an override builds another, so no value
 * leaks between them. Two holders follow a rule of their own: keypad visibility starts from the
 * window's minimum height, and the dial cursor lasts only while something listens to it.
 */
#include "talvano_state_fixture.h"

#include "talvano/state/interface_state_holders.h"

#include <gtest/gtest.h>

namespace {

using talvano::TextSelection;

// The container takes the logger and the timers, so it has to be declared after them: members are
// built in this order and destroyed in the reverse one.
struct HoldersTest : ::testing::Test {
    talvanotest::RecordingLogger log;
    platform::VirtualTimerFactory timers{log};
    std::unique_ptr<platform::ProviderContainer> container =
        std::make_unique<platform::ProviderContainer>(log, timers);
};

TEST_F(HoldersTest, InitialValues) {
    EXPECT_EQ(container->read(talvano::endpointProvider), "");
    EXPECT_FALSE(container->read(talvano::firstEntryDoneProvider));
    EXPECT_EQ(container->read(talvano::isUnregThrownProvider), std::nullopt);
    EXPECT_FALSE(container->read(talvano::doNotDisturbProvider));
    EXPECT_TRUE(container->read(talvano::isDetailsPanelHidden));
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "");
    EXPECT_TRUE(container->read(talvano::dialpadVisibilityProvider));
    EXPECT_EQ(container->read(talvano::unreadMessagesAnimationProvider), std::nullopt);
    EXPECT_EQ(container->read(talvano::detailsWidthProvider), 0.0);

    const TextSelection cursor = container->read(talvano::dialNumberCursorOffsetProvider);
    EXPECT_EQ(cursor.baseOffset, -1);
    EXPECT_EQ(cursor.extentOffset, -1);
    EXPECT_EQ(cursor.start(), -1);
    EXPECT_EQ(cursor.end(), -1);
    EXPECT_EQ(cursor.affinity, talvano::TextAffinity::downstream);
    EXPECT_FALSE(cursor.isDirectional);
}

TEST_F(HoldersTest, KeypadVisibilityFollowsTheMinimumWindowHeight) {
    struct Case {
        double minHeight;
        bool visible;
    };
    // The start value turns from hidden to shown between 799.5 and 800, and 800 itself counts as
    // shown. Each case needs a new container, as the override is given when it is built.
    for (const Case c : {Case{800, true}, Case{675, false}, Case{1080, true}, Case{799.5, false}}) {
        platform::ProviderContainer one(log, timers,
                                        {talvano::minWindowHeightProvider.overrideWithValue(c.minHeight)});
        EXPECT_EQ(one.read(talvano::dialpadVisibilityProvider), c.visible) << c.minHeight;
        one.notifier(talvano::dialpadVisibilityProvider).setState(!c.visible); // the menu's toggle
        EXPECT_EQ(one.read(talvano::dialpadVisibilityProvider), !c.visible);
    }
}

TEST_F(HoldersTest, CursorStartsAgainFromNoCursorOnceNothingWatchesIt) {
    auto& holder = container->notifier(talvano::dialNumberCursorOffsetProvider);
    std::vector<TextSelection> heard;
    auto subscription = container->listen(talvano::dialNumberCursorOffsetProvider,
                                          [&](const TextSelection& next) { heard.push_back(next); });
    holder.setState(TextSelection::collapsed(3));
    talvanotest::turnEventLoop();
    EXPECT_EQ(container->read(talvano::dialNumberCursorOffsetProvider), TextSelection::collapsed(3))
        << "kept while watched";
    ASSERT_EQ(heard.size(), 1u);

    subscription.cancel();
    // Giving up the value needs a turn of the event loop after the last listener has gone. The
    // read then builds it afresh, with the offsets back at -1.
    talvanotest::turnEventLoop();
    EXPECT_EQ(container->read(talvano::dialNumberCursorOffsetProvider), TextSelection{});
}

TEST_F(HoldersTest, HoldersAreWrittenThroughTheirNotifiers) {
    container->notifier(talvano::endpointProvider).setState(QStringLiteral("pbx.example.test"));
    container->notifier(talvano::detailsWidthProvider).setState(1225.0);
    container->notifier(talvano::isUnregThrownProvider).setState(std::optional<QString>("elsewhere"));
    EXPECT_EQ(container->read(talvano::endpointProvider), "pbx.example.test");
    EXPECT_EQ(container->read(talvano::detailsWidthProvider), 1225.0);
    EXPECT_EQ(container->read(talvano::isUnregThrownProvider), std::optional<QString>("elsewhere"));
}

} // namespace
