/*
 * Checks the ordered codec list kept by the notifier against the box that stores its records.
 * Tests fill the box first and then make the list, which loads from it; moves, ticks and seeding
 * go through the list and must show up in both. A codec's place also sets its priority: 7 minus
 * the place but at least 1 when enabled, and 0 when disabled. Dropping the container and asking
 * for the list again repeats the loading, which is how the tests tell saved changes from ones held
 * in memory.
 */
#include "talvano/state/talvano_state_fixture.h"

#include "talvano/state/app_codecs_notifier.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

using talvano::AppCodec;
using talvano::AppCodecsNotifier;
using talvano::CodecListEntry;

// The container is declared after the state fixture and so is destroyed before it, while the store
// behind the list still exists.
struct CodecsTest : ::testing::Test {
    talvanotest::StateFixture fx;
    std::unique_ptr<platform::ProviderContainer> container;

    // Stores codecs under their ids, as given (positions included), then makes the list.
    void store(const std::vector<AppCodec>& codecs) {
        for (const auto& codec : codecs) {
            fx.codecsBox->put(codec.id, platform::StoreValue::record(codec));
        }
    }
    // Makes the container on first use, so records have to be stored before the first call if the
    // list is to load them. After the container is reset, the next call loads afresh from the box.
    AppCodecsNotifier& list() {
        if (!container) {
            container = fx.make();
        }
        return container->notifier(talvano::appCodecsProvider);
    }
    // "id:prio" in list order, the list's view and the box's agreeing.
    std::vector<std::string> order() {
        std::vector<std::string> out;
        const auto& entries = list().state();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const AppCodec& codec = entries[i].codec;
            // Checked on every call: a codec's stored position equals its index in the list, and
            // the box holds the same record under the entry's key. A test that compares the order
            // therefore checks the saving too.
            EXPECT_EQ(codec.newPosition, static_cast<int>(i));
            const AppCodec* stored = fx.codecsBox->get(entries[i].key).as<AppCodec>();
            EXPECT_TRUE(stored && *stored == codec) << codec.id.toStdString();
            out.push_back(codec.id.toStdString() + ":" + std::to_string(codec.prio));
        }
        return out;
    }
};

using Order = std::vector<std::string>;

TEST_F(CodecsTest, EmptyBoxGivesAnEmptyList) {
    EXPECT_TRUE(list().state().empty());
    // Indexes that point at nothing are ignored, and no record appears in the box.
    list().move(0, 1);
    EXPECT_TRUE(list().state().empty());
    EXPECT_TRUE(fx.codecsBox->isEmpty());
}

// The new index is a gap in the list as it was before the codec was taken out. With three codecs,
// moving 0 to 3 puts the first one last, and moving 1 to 2 changes nothing, since that gap lies
// just below the codec itself. An index past the end counts as the end.
TEST_F(CodecsTest, MovesRenumberAndDerivePrioritiesFromThePlace) {
    struct Case {
        const char* name;
        std::vector<AppCodec> stored;
        int oldIndex;
        int newIndex;
        Order expected;
    };
    const std::vector<AppCodec> threeEnabled = {{"a", "", 7, 0}, {"b", "", 6, 1}, {"c", "", 5, 2}};
    // The zero has to travel with b: moved to the top it stays 0, while a at place 1 gets 7 - 1 =
    // 6.
    const std::vector<AppCodec> middleDisabled = {{"a", "", 7, 0}, {"b", "", 0, 1}, {"c", "", 5, 2}};
    const std::vector<Case> cases = {
        {"first to the end", threeEnabled, 0, 3, {"b:7", "c:6", "a:5"}},
        {"last to the top", threeEnabled, 2, 0, {"c:7", "a:6", "b:5"}},
        {"onto its own place", threeEnabled, 1, 1, {"a:7", "b:6", "c:5"}},
        {"just below itself", threeEnabled, 1, 2, {"a:7", "b:6", "c:5"}},
        {"top below the second", {{"a", "", 7, 0}, {"b", "", 6, 1}}, 0, 2, {"b:7", "a:6"}},
        {"disabled keeps 0", middleDisabled, 1, 0, {"b:0", "a:6", "c:5"}},
        {"disabled to the end", middleDisabled, 1, 3, {"a:7", "c:6", "b:0"}},
        {"new index past the end", threeEnabled, 0, 9, {"b:7", "c:6", "a:5"}},
    };
    for (const auto& c : cases) {
        // The old list goes before the box is emptied and refilled, because a living list follows
        // each change of the box. The next call then loads the finished set of records.
        container.reset();
        fx.codecsBox->clear();
        store(c.stored);
        list().move(c.oldIndex, c.newIndex);
        EXPECT_EQ(order(), c.expected) << c.name;
    }
}

TEST_F(CodecsTest, AMoveSavesEveryRecordEvenOntoItsOwnPlace) {
    store({{"a", "", 7, 0}, {"b", "", 6, 1}, {"c", "", 5, 2}});
    // Made before the watch starts, so that only what the move saves is counted.
    list();
    std::vector<QString> saved;
    QObject context;
    fx.codecsBox->watch(&context, [&](const platform::BoxEvent& e) { saved.push_back(e.key.text()); });
    list().move(1, 1);
    EXPECT_EQ(saved, (std::vector<QString>{"a", "b", "c"}));
}

TEST_F(CodecsTest, TickingGivesThePlacesPriorityAndClearingGivesZero) {
    store({{"a", "", 0, 0}, {"b", "", 0, 1}, {"c", "", 0, 2}});
    // The result tells whether the identifier was found. b stands at place 1, so enabling it gives
    // 7 - 1 = 6.
    EXPECT_TRUE(list().setEnabled("b", true));
    EXPECT_EQ(order(), (Order{"a:0", "b:6", "c:0"}));
    EXPECT_TRUE(list().setEnabled("b", false));
    EXPECT_EQ(order(), (Order{"a:0", "b:0", "c:0"}));

    // A disabled codec moved keeps 0 and takes its new place's priority only when enabled.
    list().move(2, 0);
    EXPECT_EQ(order(), (Order{"c:0", "a:0", "b:0"}));
    list().setEnabled("c", true);
    EXPECT_EQ(order(), (Order{"c:7", "a:0", "b:0"}));

    EXPECT_FALSE(list().setEnabled("missing", true));
    // A priority set directly is kept as given: a stands at place 1, where enabling it would give
    // 6, but it gets 3.
    EXPECT_TRUE(list().changePrio("a", 3));
    EXPECT_EQ(order(), (Order{"c:7", "a:3", "b:0"}));
}

// Fixed: with 7 - place alone, an enabled codec at place 7 would read as disabled and
// ticking it there would leave it unticked; places from 6 on hold priority 1.
TEST_F(CodecsTest, AnEnabledCodecFarDownTheListStaysEnabled) {
    std::vector<AppCodec> nine;
    for (int i = 0; i < 9; ++i) {
        // Only the first of the nine is enabled, so the move below carries the one codec whose
        // priority could drop to 0.
        nine.push_back({QStringLiteral("c%1").arg(i), "", i == 0 ? 7 : 0, i});
    }
    store(nine);
    // Gap 8 becomes place 7 once the codec has left place 0. There 7 - 7 would be 0, which means
    // disabled, so the lower limit of 1 applies.
    list().move(0, 8); // to place 7
    EXPECT_EQ(list().state()[7].codec.id, "c0");
    EXPECT_EQ(list().state()[7].codec.prio, 1);
    list().setEnabled("c8", true); // place 8
    EXPECT_EQ(list().state()[8].codec.prio, 1);
    // Place 5 still gives 7 - 5 = 2, and from place 6 on the result stays at 1.
    for (const auto& [position, prio] :
         std::vector<std::pair<int, int>>{{0, 7}, {5, 2}, {6, 1}, {7, 1}, {12, 1}}) {
        EXPECT_EQ(AppCodecsNotifier::prioForPosition(position), prio) << position;
    }
}

TEST_F(CodecsTest, PositionsThatAreNotZeroToNMinusOneAreRenumberedOnLoad) {
    // Gaps, a duplicate place and an out-of-range one; the stored order is kept, the key
    // order breaking the tie.
    store({{"d", "", 4, 9}, {"b", "", 0, 2}, {"a", "", 6, 2}, {"c", "", 1, 5}});
    EXPECT_EQ(order(), (Order{"a:7", "b:0", "c:5", "d:4"}));
    EXPECT_FALSE(fx.log.warnings.isEmpty());

    // Persisted: a new list finds them numbered and changes nothing.
    container.reset();
    const auto warnings = fx.log.warnings.size();
    EXPECT_EQ(order(), (Order{"a:7", "b:0", "c:5", "d:4"}));
    EXPECT_EQ(fx.log.warnings.size(), warnings);
}

TEST_F(CodecsTest, WellNumberedRecordsAreLeftAsStored) {
    // The positions 0 and 1 are complete, so nothing is derived on load: a keeps its 3, although
    // place 1 would give 6.
    store({{"a", "x", 3, 1}, {"b", "y", 7, 0}});
    EXPECT_EQ(order(), (Order{"b:7", "a:3"}));
    EXPECT_TRUE(fx.log.warnings.isEmpty());
}

TEST_F(CodecsTest, TheListFollowsTheBoxAndSurvivesReopening) {
    store({{"a", "", 7, 0}, {"b", "", 6, 1}});
    std::vector<std::size_t> sizes;
    // Called for its side effect: it makes the container that the next statement listens on.
    list();
    auto subscription =
        container->listen(talvano::appCodecsProvider,
                          [&](const std::vector<CodecListEntry>& next) { sizes.push_back(next.size()); });
    // A record put straight into the box reaches the listener before the call returns, as a single
    // change with three entries.
    fx.codecsBox->put("c", platform::StoreValue::record(AppCodec{"c", "", 0, 2}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3}));
    list().move(2, 0);
    // Cancelled before the store is reopened, since reopening is handed the container that the
    // subscription came from.
    subscription.cancel();

    fx.reopenStore(container);
    EXPECT_EQ(order(), (Order{"c:0", "a:6", "b:5"}));
}

TEST_F(CodecsTest, SeedingFillsOnlyAnEmptyBoxWithTheDefaultList) {
    // Seeding keeps one entry per identifier, so the second Opus/48000 adds nothing. Defaults the
    // engine lacks leave no gap: with only G.711u/8000 present it takes place 0 and priority 7.
    const struct {
        const char* name;
        std::vector<talvano::EngineCodec> engine;
        Order expected;
    } cases[] = {
        {"the three defaults first, in their order, the rest disabled in the engine's order",
         {{"speex/16000", "AUDIO"},
          {"G.711u/8000", "AUDIO"},
          {"G.722/16000", "AUDIO"},
          {"Opus/48000", "AUDIO"},
          {"G.711a/8000", "AUDIO"},
          {"H264/90000", "VIDEO"},
          {"Opus/48000", "again"}},
         {"Opus/48000:7", "G.711a/8000:6", "G.711u/8000:5", "speex/16000:0", "G.722/16000:0",
          "H264/90000:0"}},
        {"an engine without one of them",
         {{"G.711u/8000", ""}, {"gsm/8000", ""}},
         {"G.711u/8000:7", "gsm/8000:0"}},
        {"an engine without any of them", {{"gsm/8000", ""}}, {"gsm/8000:0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        container.reset();
        fx.codecsBox->clear();
        list().seedFromEngine(c.engine);
        EXPECT_EQ(order(), c.expected);
    }
    EXPECT_EQ(list().state()[0].codec.details, "");

    list().move(0, 2);
    const Order moved = order();
    // The box still holds the last row's codec, so the new one must not be added.
    list().seedFromEngine({{"new/8000", ""}});
    EXPECT_EQ(order(), moved) << "a list that holds codecs is left as it is";
}

TEST_F(CodecsTest, LoadingTheDefaultsRestoresTheDefaultList) {
    // Earlier ticks and places do not survive: in the first row G.722/16000 falls from 6 to 0 and
    // Opus/48000 rises from 0 to 7. Codecs that are not defaults stay in the list, disabled,
    // behind the defaults.
    const struct {
        const char* name;
        std::vector<talvano::EngineCodec> engine; // empty: the engine lists none
        std::vector<AppCodec> stored;
        Order expected;
    } cases[] = {
        {"from the engine's codecs; one it no longer lists goes",
         {{"G.722/16000", ""}, {"G.711a/8000", ""}, {"Opus/48000", ""}},
         {{"old/8000", "", 7, 0},
          {"G.722/16000", "", 6, 1},
          {"Opus/48000", "", 0, 2},
          {"G.711a/8000", "", 5, 3}},
         {"Opus/48000:7", "G.711a/8000:6", "G.722/16000:0"}},
        {"from the stored codecs when the engine lists none",
         {},
         {{"G.722/16000", "", 7, 0}, {"G.711u/8000", "", 0, 1}, {"Opus/48000", "", 0, 2}},
         {"Opus/48000:7", "G.711u/8000:6", "G.722/16000:0"}},
        {"a list already at its defaults stays as it was",
         {},
         {{"Opus/48000", "", 7, 0}, {"gsm/8000", "", 0, 1}},
         {"Opus/48000:7", "gsm/8000:0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        container.reset();
        fx.codecsBox->clear();
        store(c.stored);
        const auto engine = c.engine;
        auto overrides = fx.shellOverrides();
        // An empty function stands for an engine that lists nothing; otherwise the function
        // returns its own copy of the row's codecs.
        overrides.push_back(talvano::engineCodecListProvider.overrideWithValue(
            talvano::EngineCodecList{engine.empty() ? std::function<std::vector<talvano::EngineCodec>()>()
                                                    : [engine] { return engine; }}));
        // Set here with the engine override in place, so that the list is not made from a plain
        // container on first use.
        container = fx.make(overrides);
        bool done = false;
        auto task = [&]() -> QCoro::Task<void> {
            co_await list().loadDefaultCodecs();
            done = true;
        }();
        talvanotest::turnEventLoop();
        // The checks below mean something only once the loading has run to its end.
        EXPECT_TRUE(done);
        EXPECT_EQ(order(), c.expected);
        // Comparing the listed codecs cannot reveal a record left behind in the box; the length
        // does, for example for old/8000.
        EXPECT_EQ(fx.codecsBox->length(), static_cast<int>(c.expected.size()));
    }
}

TEST(CodecsProviderTest, AWindowWithoutTheCodecsBoxHasNoCodecList) {
    talvanotest::RecordingLogger log;
    platform::VirtualTimerFactory timers(log);
    // A bare container supplies no box, so making the notifier throws instead of giving an empty
    // list.
    platform::ProviderContainer container(log, timers);
    EXPECT_THROW(container.notifier(talvano::appCodecsProvider), std::logic_error);
}

} // namespace
