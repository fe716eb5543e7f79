/*
 * Drives the handle entry points of the loaded library directly and checks its own bookkeeping of
 * live and misused handles. A handle passes from create, through reads or container inserts, to a
 * release of its own kind, while handleCounts gives the live number for each kind and a total. The
 * later tests arm an internal failure, misuse handles on purpose, and run two calls with a
 * conference to see that nothing is left over. Every handle made here has to be given back,
 * because a single forgotten release makes the closing total differ from 0.
 */
#include "parlo_test_support.h"

#include <cstdlib>
#include <functional>

using namespace parlotest;
using json = nlohmann::json;

namespace {

// Takes a fresh snapshot of the counts on each call, so it can be read before and after a release
// to see the effect.
int64_t live(const std::string& kind) {
    return lib().handleCounts()["live"][kind].get<int64_t>();
}

} // namespace

// The name or names that could not be resolved are collected in a text, so a failure prints what
// is absent instead of a bare false.
TEST(ParloAbi, EveryEntryPointIsExportedByName) {
    EXPECT_EQ(lib().missing, "");
}

class HandleTest : public ParloTest {};

TEST_F(HandleTest, TextsCrossUnchangedAndAreCounted) {
    // Covers the empty text, plain ASCII and multi-byte UTF-8. The value is copied into a
    // std::string while the handle is still live, and the live count goes 0, 1, 0 in each round.
    for (const std::string& value : {std::string(), std::string("talvano"), std::string("Привет, 世界 ✓")}) {
        auto* handle = lib().text(value);
        EXPECT_EQ(live("String"), 1);
        EXPECT_EQ(std::string(lib().parlokit_std_string_get_value(handle)), value);
        lib().parlokit_std_string_release_handle(handle);
        EXPECT_EQ(live("String"), 0);
    }
    auto* text = lib().text("assets");
    auto* optional = lib().parlokit_String_create_handle_nullable(text);
    // The source text is released while the optional made from it stays live. The two are counted
    // under separate kinds, and each needs its own release.
    lib().parlokit_std_string_release_handle(text);
    EXPECT_EQ(live("OptionalString"), 1);
    lib().parlokit_String_release_handle_nullable(optional);
    EXPECT_EQ(lib().handleCounts()["total"], 0);
}

// Every entry runs once with a failure armed. No exception may cross the C interface; the caller
// sees a failure value instead, or for a void release a handle that is still counted.
TEST_F(HandleTest, AnInternalFailureNeverLeavesAnEntryPoint) {
    struct Case {
        const char* entry;
        // The releases return nothing, so these lambdas use the comma operator to release first
        // and then read the live count. A count of 1 afterwards shows that the release failed and
        // kept the handle.
        std::function<int64_t()> run; // with the failure armed; the entry's result
        int64_t failed;
    };
    auto* text = lib().text("x");
    auto* optional = lib().parlokit_String_create_handle_nullable(text);
    auto* map = lib().parlokit_bindings_MapOf_String_to_String_create_handle();
    const int32_t queue = lib().parlokit_library_callbacks_queue_init(1);
    // Queue ids are positive, which leaves 0 free as the failure result expected from the armed
    // init below.
    ASSERT_GT(queue, 0);
    const Case cases[] = {
        {"string release", [&] { return (lib().parlokit_std_string_release_handle(text), live("String")); },
         1},
        {"optional release",
         [&] { return (lib().parlokit_String_release_handle_nullable(optional), live("OptionalString")); },
         1},
        {"map release",
         [&] {
             return (lib().parlokit_bindings_MapOf_String_to_String_release_handle(map),
                     live("MapOf_String_to_String"));
         },
         1},
        {"wait", [&] { return int64_t{lib().parlokit_library_wait_for_callbacks(queue)}; }, 0},
        {"queue init", [&] { return int64_t{lib().parlokit_library_callbacks_queue_init(1)}; }, 0},
        {"interop init", [&] { return int64_t{lib().parlokit_vm_dl_initialize(nullptr)}; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The fault is armed for one entry, so it has to be set again for each case. It is used up
        // by the time the clean-up below runs, where the same releases succeed.
        lib().parlosim_fault("entryFailure", 1);
        // Neither 0 nor 1, the two expected results, so a run that throws before assigning cannot
        // pass by accident.
        int64_t result = -1;
        EXPECT_NO_THROW(result = c.run());
        EXPECT_EQ(result, c.failed);
    }
    // The failed releases kept their handles; they go now.
    lib().parlokit_std_string_release_handle(text);
    lib().parlokit_String_release_handle_nullable(optional);
    lib().parlokit_bindings_MapOf_String_to_String_release_handle(map);
    EXPECT_EQ(lib().handleCounts()["total"], 0);
}

TEST_F(HandleTest, ContainersKeepTheLastValueOfARepeatedKeyAndReleaseTheirIterator) {
    // Needed here for its stringMap reader; the scenario is empty because no call or account takes
    // part.
    EngineClient probe("{}");
    auto* map = lib().parlokit_bindings_MapOf_String_to_String_create_handle();
    // The key "a" is put twice, first with "1" and then with "3". The map must end with two
    // entries, a=3 and b=2. Key and value handles are released right after each put, so the map
    // has to hold its own texts.
    for (auto [k, v] : {std::pair{"a", "1"}, std::pair{"b", "2"}, std::pair{"a", "3"}}) {
        auto* key = lib().text(k);
        auto* value = lib().text(v);
        lib().parlokit_bindings_MapOf_String_to_String_put(map, key, value);
        lib().parlokit_std_string_release_handle(key);
        lib().parlokit_std_string_release_handle(value);
    }
    // The test has no release for this map, so the closing total of 0 counts on stringMap giving
    // it back after reading.
    EXPECT_EQ(probe.stringMap(map), (std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}}));

    auto* ids = lib().parlokit_bindings_ListOf_UInt_create_handle();
    lib().parlokit_bindings_ListOf_UInt_insert(ids, 7);
    lib().parlokit_bindings_ListOf_UInt_insert(ids, 9);
    std::vector<uint32_t> read;
    // An iterator is a handle of its own. The validity check takes both the list and the iterator,
    // while get and increment take just the iterator, and it is released before the list it walks.
    auto* it = lib().parlokit_bindings_ListOf_UInt_iterator(ids);
    while (lib().parlokit_bindings_ListOf_UInt_iterator_is_valid(ids, it)) {
        read.push_back(lib().parlokit_bindings_ListOf_UInt_iterator_get(it));
        lib().parlokit_bindings_ListOf_UInt_iterator_increment(it);
    }
    lib().parlokit_bindings_ListOf_UInt_iterator_release_handle(it);
    lib().parlokit_bindings_ListOf_UInt_release_handle(ids);
    EXPECT_EQ(read, (std::vector<uint32_t>{7, 9}));

    auto* empty = lib().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_create_handle();
    // An iterator over an empty list is still a real handle that must be released, though it is
    // invalid from the start.
    auto* none = lib().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_iterator(empty);
    EXPECT_EQ(lib().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_iterator_is_valid(empty, none),
              0);
    lib().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_iterator_release_handle(none);
    lib().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle(empty);
    EXPECT_EQ(lib().handleCounts()["total"], 0);
}

// Misuse is loud: debug builds abort with a message, release builds report on
// stderr and fail the call without touching the live handles.
TEST_F(HandleTest, DoubleReleaseAndWrongKindAreReported) {
    struct Case {
        const char* name;
        std::function<void()> misuse;
    };
    // Each entry makes exactly one misuse and then releases whatever is still live, since the
    // release build branch expects the misuse count to grow by 1 and the total to be 0.
    std::vector<Case> cases{
        {"double release",
         [] {
             auto* t = lib().text("x");
             lib().parlokit_std_string_release_handle(t);
             lib().parlokit_std_string_release_handle(t);
         }},
        {"text handle released as a map",
         [] {
             auto* t = lib().text("x");
             // The wrong release must leave the text handle live, so that the proper release after
             // it succeeds and adds no second report.
             lib().parlokit_bindings_MapOf_String_to_String_release_handle(
                 reinterpret_cast<parlo_MapOf_String_to_String*>(t));
             lib().parlokit_std_string_release_handle(t);
         }},
        {"iterator of a list used on a map",
         [] {
             auto* list = lib().parlokit_bindings_ListOf_UInt_create_handle();
             auto* it = lib().parlokit_bindings_ListOf_UInt_iterator(list);
             lib().parlokit_bindings_MapOf_String_to_String_iterator_increment(it);
             lib().parlokit_bindings_ListOf_UInt_iterator_release_handle(it);
             lib().parlokit_bindings_ListOf_UInt_release_handle(list);
         }},
        {"null text read", [] { EXPECT_EQ(lib().parlokit_std_string_get_value(nullptr), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef NDEBUG
        int64_t before = lib().handleCounts()["misuse"];
        testing::internal::CaptureStderr();
        c.misuse();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("handle misuse"), std::string::npos);
        EXPECT_EQ(lib().handleCounts()["misuse"].get<int64_t>(), before + 1);
        EXPECT_EQ(lib().handleCounts()["total"], 0);
#else
        // The death test runs the misuse in a child process that takes over this environment, so
        // the variable is cleared first. Handles made there do not touch this process's counts.
        unsetenv("PARLO_NO_ABORT");
        EXPECT_DEATH(c.misuse(), "handle misuse");
#endif
    }
}

TEST_F(SessionTest, HandleCountsReturnToZeroAfterAScriptedSession) {
    std::string first = talkingCall("sip:100@demo.example", true);
    std::string second = talkingCall("sip:101@demo.example");
    auto* account = lib().text("talvano");
    auto* a = lib().text(first);
    auto* b = lib().text(second);
    lib().parlokit_bindings_CallController_joinParticipant__String_String_String_String_Boolean_Boolean(
        client->queue, account, a, account, b, 1, 1);
    lib().parlokit_std_string_release_handle(a);
    lib().parlokit_std_string_release_handle(b);
    auto* homes = lib().parlokit_bindings_ConfigurationController_getHomePath(client->queue);
    // The text itself is not looked at; the call is there to give the handle back.
    lib().takeText(homes);
    auto* caps = lib().parlokit_bindings_VideoController_getCapabilities__String(client->queue, account);
    lib().parlokit_bindings_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String_release_handle(
        caps);
    lib().parlokit_std_string_release_handle(account);
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("onConferenceInfosUpdated"); }));
    client->hangUp(first);
    client->hangUp(second);
    ASSERT_TRUE(client->pumpUntil([&] { return ended(first) && ended(second); }));
    // Gives late events time to be delivered, so the handles made for their callbacks are part of
    // the count too.
    client->pumpFor(200);

    json counts = lib().handleCounts();
    EXPECT_EQ(counts["total"], 0) << counts.dump();
    // The client is still running, so it is counted as live, yet the total above is 0: the total
    // leaves the client out.
    EXPECT_EQ(counts["live"]["Client"], 1);
    EXPECT_EQ(counts["misuse"], 0);
}
