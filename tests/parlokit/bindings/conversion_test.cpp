/*
 * Checks how values change form between Qt types, engine handles and JSON. Texts and containers
 * are sent into engine handles and read back, with the handles held by NativeHandle so that they
 * are released even when a conversion throws. Faults armed through parlosim_fault make the engine
 * return broken data, and each test expects a particular exception type. The base fixture counts
 * handles at tear-down, so a leak fails a test whose own checks passed. The remaining tests cover
 * object tokens, the JSON converters and lookups in media lists.
 */
#include "binding_fixture.h"

#include "parlokit/bindings/bool_native_json_converter.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/disallow_empty_string.h"
#include "parlokit/bindings/engine_call.h"
#include "parlokit/bindings/int_native_json_converter.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/listener_trampoline.h"
#include "parlokit/bindings/media_list_entries.h"
#include "parlokit/bindings/native_containers.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/bindings/native_handle.h"
#include "parlokit/bindings/native_text.h"
#include "parlokit/bindings/object_token_cache.h"
#include "parlokit/bindings/string_native_json_nullable_converter.h"

#include "platform/parlo/parlosim.h"

#include <cstring>
#include <optional>

using namespace parlokit;
using namespace parlotest;
using Json = platform::Json;

namespace {

// A slot of nine texts, longer than any slot of the engine's interfaces.
struct NineTexts {};
using NineTextsFn = uint8_t (*)(void*, parlo_string*, parlo_string*, parlo_string*, parlo_string*,
                                parlo_string*, parlo_string*, parlo_string*, parlo_string*, parlo_string*);

// Returns 1 only when the ninth text arrives as a non-null handle, so a shortened or shifted
// argument list shows. The leading int32_t is not among the texts the test passes; callEngine
// fills it in.
int32_t nineTextsOperation(int32_t, parlo_string*, parlo_string*, parlo_string*, parlo_string*, parlo_string*,
                           parlo_string*, parlo_string*, parlo_string*, parlo_string* last) {
    return last ? 1 : 0;
}

// Entries are assigned in order, so a key given twice keeps its later value.
StringMap mapOf(std::initializer_list<std::pair<QString, QString>> entries) {
    StringMap out;
    for (const auto& [k, v] : entries)
        out[k] = v;
    return out;
}

} // namespace

namespace parlokit {
// This and SlotMethod below describe NineTexts to the listener trampoline. They must be declared
// before the test that instantiates it.
template <> struct ListenerKindOf<NineTexts> {
    static constexpr ListenerKind kind = ListenerKind::video;
    static constexpr const char* name = "NineTexts";
};
template <> struct SlotMethod<NineTexts, 0> {
    static constexpr const char* name = "nine";
    // Takes any number of arguments and does nothing, so a failure seen by the test cannot come
    // from the slot itself.
    template <class... V> static void call(NineTexts&, V&...) {}
};
} // namespace parlokit

using ConversionTest = BindingTest;

TEST_F(ConversionTest, TextsCrossBothWaysUnchanged) {
    // QString::fromUtf8 drops a leading byte-order mark, so this text would come back shorter if
    // it were decoded that way.
    const QString bom = QString(QChar(0xFEFF)) + QStringLiteral("marked");
    for (const QString& text :
         {QStringLiteral("plain"), QStringLiteral("Привет, мир — ü ✓ 😀"), QString(), bom}) {
        SCOPED_TRACE(text.toStdString());
        // Owns the handle for one pass of the loop; get() only lends it, so nothing below may
        // release it.
        NativeHandle<parlo_string> handle(stringToFfi(text));
        const char* bytes = PARLOKIT_ONCE(parlokit_std_string_get_value)(handle.get());
        ASSERT_NE(bytes, nullptr);
        // The engine got exactly the UTF-8 bytes, zero-terminated.
        EXPECT_EQ(QByteArray(bytes), text.toUtf8());
        EXPECT_EQ(std::strlen(bytes), static_cast<std::size_t>(text.toUtf8().size()));
        // Qt treats a null QString and an empty one as equal, so the QString() case shows that the
        // text stays empty, not that it stays null.
        EXPECT_EQ(stringFromFfi(handle.get()), text);
    }
    NativeHandle<parlo_optional_string> optional(stringToFfiNullable(QStringLiteral("ü")));
    EXPECT_NE(optional.get(), nullptr);
}

TEST_F(ConversionTest, BrokenEngineTextsFailTheConversionAndAreStillReleased) {
    struct Case {
        const char* fault;
        bool unsupported;
    };
    // The two faults have to stay distinguishable: no text at all is an UnsupportedError, while
    // bytes that cannot be decoded are a FormatError.
    for (const Case& c : {Case{"nullText", true}, Case{"invalidUtf8", false}}) {
        SCOPED_TRACE(c.fault);
        // Armed for one result only, so it must come directly before the call it is meant to
        // break.
        parlosim_fault(c.fault, 1);
        // The engine's next text result is broken; the result handle is released
        // all the same (TearDown counts).
        if (c.unsupported)
            EXPECT_THROW(ConfigurationController::getHomePath(), UnsupportedError);
        else
            EXPECT_THROW(ConfigurationController::getHomePath(), FormatError);
    }
    // Shows that both faults are used up and that a failed conversion does not spoil later calls.
    EXPECT_FALSE(ConfigurationController::getHomePath().isEmpty());
}

TEST_F(ConversionTest, OnlyStrictUtf8Decodes) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"ascii", true},
        {"\xD0\x9F\xD1\x80\xD0\xB8", true}, // Cyrillic
        {"\xF0\x9F\x98\x80", true},         // outside the BMP
        {"\xC3\x28", false},                // bad continuation
        {"\xC0\xAF", false},                // overlong
        {"\xED\xA0\x80", false},            // a surrogate
        {"\xE2\x82", false},                // cut short
        {"\xFF", false},
    };
    // A leading byte-order mark stays the character it is.
    EXPECT_EQ(decodeStrictUtf8("\xEF\xBB\xBFmarked"), QString(QChar(0xFEFF)) + QStringLiteral("marked"));
    // For valid bytes QString::fromUtf8 serves as the reference. It cannot do so for the marked
    // text above, which it would shorten, nor for invalid bytes, which it replaces with a
    // substitute character where decodeStrictUtf8 has to throw.
    for (const Case& c : cases) {
        // The trace shows hex because some of these byte strings cannot be printed.
        SCOPED_TRACE(QByteArray(c.bytes).toHex().toStdString());
        if (c.valid)
            EXPECT_EQ(decodeStrictUtf8(c.bytes), QString::fromUtf8(c.bytes));
        else
            EXPECT_THROW(decodeStrictUtf8(c.bytes), FormatError);
    }
}

TEST_F(ConversionTest, ContainersCrossBothWays) {
    const StringMap map = mapOf({{QStringLiteral("a"), QStringLiteral("1")},
                                 {QStringLiteral("ключ"), QStringLiteral("значение")},
                                 {QStringLiteral("empty"), QString()}});
    NativeHandle<parlo_MapOf_String_to_String> mapHandle(bindingsmapofStringToStringToFfi(map));
    StringMap back = bindingsmapofStringToStringFromFfi(mapHandle.get());
    // Equal size together with a match for each key sent means that nothing was lost and nothing
    // was added.
    EXPECT_EQ(back.size(), 3u);
    for (const auto& [k, v] : map)
        EXPECT_EQ(back.at(k), v);

    const MediaList media = MediaListEntries::standard(true);
    NativeHandle<parlo_ListOf_bindingsMapOf_String_to_String> mediaHandle(
        bindingslistofBindingsmapofStringToStringToFfi(media));
    MediaList mediaBack = bindingslistofBindingsmapofStringToStringFromFfi(mediaHandle.get());
    ASSERT_EQ(mediaBack.size(), 2);
    // An empty value and a missing key are different things: the audio entry has a SOURCE that is
    // empty, the video entry has none. Both must survive the trip, as lookups throw only for the
    // missing key.
    EXPECT_EQ(mediaBack[0].at(QStringLiteral("SOURCE")), QString());
    EXPECT_EQ(mediaBack[1].count(QStringLiteral("SOURCE")), 0u);
    EXPECT_EQ(mediaBack[1].at(QStringLiteral("LABEL")), QStringLiteral("video_0"));

    // The last id is the largest 32-bit unsigned value; passing through a signed type would turn
    // it into -1.
    const UIntList ids{7u, 0u, 4294967295u};
    NativeHandle<parlo_ListOf_UInt> idsHandle(bindingslistofUintToFfi(ids));
    EXPECT_EQ(bindingslistofUintFromFfi(idsHandle.get()), ids);

    // An empty container still gets a real handle, and reading it back gives an empty container,
    // not an error.
    NativeHandle<parlo_MapOf_String_to_String> empty(bindingsmapofStringToStringToFfi(StringMap{}));
    EXPECT_TRUE(bindingsmapofStringToStringFromFfi(empty.get()).empty());
    NativeHandle<parlo_ListOf_bindingsMapOf_String_to_String> emptyList(
        bindingslistofBindingsmapofStringToStringToFfi(MediaList{}));
    EXPECT_TRUE(bindingslistofBindingsmapofStringToStringFromFfi(emptyList.get()).isEmpty());
}

TEST_F(ConversionTest, AKeyThatComesAgainKeepsTheLastValue) {
    // Read before the fault is armed, as the baseline for finding what the repeated key changed.
    const StringMap plain = ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
    ASSERT_FALSE(plain.empty());
    // The engine's next map walks its first key a second time, with another value.
    parlosim_fault("repeatedKey", 1);
    const StringMap read = ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
    // The size stays the same because the second value replaces the first; nothing is added.
    ASSERT_EQ(read.size(), plain.size());
    // Collecting the differences avoids guessing which key the engine walks first: exactly one may
    // differ, and it must hold the later value.
    std::vector<QString> changed;
    for (const auto& [k, v] : plain) {
        if (read.at(k) != v)
            changed.push_back(k);
    }
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(read.at(changed.front()), QStringLiteral("repeated"));
}

TEST_F(ConversionTest, EveryHandleOfALongArgumentListIsReleased) {
    const QString t = QStringLiteral("t");
    // Our own operation: nine argument handles made and released around the call.
    EXPECT_EQ(detail::callEngine(&nineTextsOperation, t, t, t, t, t, t, t, t, t), 1);
    // Checked here and not left to tear-down, so a leak in callEngine is not confused with one in
    // the trampoline below.
    EXPECT_EQ(handleCounts()["total"], 0) << handleCounts().dump();

    // A callback given nine handles releases all of them, also when it fails.
    std::array<parlo_string*, 9> h{};
    // These handles are deliberately not wrapped in NativeHandle: the trampoline takes them over,
    // and a second owner would release them twice.
    for (auto& handle : h)
        handle = stringToFfi(t);
    // Never registered as a listener, so the call must fail; 255 is how the trampoline reports
    // that to the engine.
    NineTexts notAListener;
    EXPECT_EQ((ListenerTrampoline<NineTexts, 0, NineTextsFn>::fn(&notAListener, h[0], h[1], h[2], h[3], h[4],
                                                                 h[5], h[6], h[7], h[8])),
              255);
    EXPECT_EQ(handleCounts()["total"], 0) << handleCounts().dump();
}

TEST_F(ConversionTest, AFailingElementReleasesWhatWasFetched) {
    NativeHandle<parlo_MapOf_String_to_String> map(bindingsmapofStringToStringToFfi(
        mapOf({{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}})));
    // Armed after the map is built, so it hits the first text read back, while the iterator is
    // still in use.
    parlosim_fault("invalidUtf8", 1);
    EXPECT_THROW(bindingsmapofStringToStringFromFfi(map.get()), FormatError);
    // TearDown checks that no key, value or iterator handle is left.
}

TEST_F(ConversionTest, TheSameObjectKeepsItsTokenAndNewObjectsGetConsecutiveOnes) {
    Recorder r;
    // All three notifiers live until the end of the test, so no two can share an address and be
    // taken for the same object.
    RecordingVideoNotifier a(r);
    const int64_t first = getObjectToken(&a);
    EXPECT_EQ(getObjectToken(&a), first);
    RecordingVideoNotifier b(r);
    RecordingVideoNotifier c(r);
    const int64_t tb = getObjectToken(&b);
    EXPECT_EQ(getObjectToken(&c), tb + 1);
    // Only the order is checked against the first token, while the step of exactly one is checked
    // between two tokens requested back to back.
    EXPECT_GT(tb, first);
}

TEST_F(ConversionTest, IntNativeJsonConverter) {
    struct Case {
        Json value;
        std::optional<int> expected; // nullopt: fails
        // Read only when expected is empty; it then chooses between FormatError for a text that is
        // no number and TypeError for a JSON value of the wrong kind.
        bool formatError;
    };
    // The whole text has to be a number that fits an int: "12a" fails on its tail, and 99999999999
    // is above 2147483647. A JSON number is accepted as it is, while null and true are not
    // converted.
    const Case cases[] = {
        {"12", 12, false},
        {"-5", -5, false},
        {"0", 0, false},
        {Json(7), 7, false},
        {"", std::nullopt, true},
        {"abc", std::nullopt, true},
        {"12a", std::nullopt, true},
        {"99999999999", std::nullopt, true},
        {Json(), std::nullopt, false},
        {Json(true), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        if (c.expected)
            EXPECT_EQ(IntNativeJsonConverter::fromJson(c.value), *c.expected);
        else if (c.formatError)
            EXPECT_THROW(IntNativeJsonConverter::fromJson(c.value), FormatError);
        else
            EXPECT_THROW(IntNativeJsonConverter::fromJson(c.value), TypeError);
    }
    // Writing always gives a text, although reading accepts a JSON number too.
    EXPECT_EQ(IntNativeJsonConverter::toJson(-42), Json("-42"));
}

TEST_F(ConversionTest, BoolNativeJsonConverter) {
    // Letter case does not matter, and null counts as false here, whereas the int converter
    // rejects it.
    const std::pair<Json, bool> cases[] = {
        {"TRUE", true}, {"yes", true},    {"1", true},  {"true", true},  {Json(true), true},
        {"", false},    {"False", false}, {"0", false}, {Json(), false}, {Json(false), false},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(BoolNativeJsonConverter::fromJson(value), expected);
    }
    // Numbers are refused even though the text "1" is accepted.
    EXPECT_THROW(BoolNativeJsonConverter::fromJson(Json(3)), TypeError);
    EXPECT_EQ(BoolNativeJsonConverter::toJson(true), Json("true"));
    EXPECT_EQ(BoolNativeJsonConverter::toJson(false), Json("false"));
}

TEST_F(ConversionTest, StringNativeJsonNullableConverter) {
    // The empty text stands for no value in both directions, so an empty string cannot be told
    // apart from a missing one. JSON null is not another spelling of it and throws.
    EXPECT_EQ(StringNativeJsonNullableConverter::fromJson(Json("")), std::nullopt);
    EXPECT_EQ(StringNativeJsonNullableConverter::fromJson(Json("x")),
              std::optional<QString>(QStringLiteral("x")));
    EXPECT_EQ(StringNativeJsonNullableConverter::toJson(std::nullopt), Json(""));
    EXPECT_EQ(StringNativeJsonNullableConverter::toJson(QStringLiteral("ü")), Json("ü"));
    EXPECT_THROW(StringNativeJsonNullableConverter::fromJson(Json()), TypeError);
}

TEST_F(ConversionTest, DisallowEmptyString) {
    EXPECT_THROW(DisallowEmptyString::fromJson(Json("")), EmptyStringExceptionException);
    // Nothing is trimmed: a single space counts as content.
    EXPECT_EQ(DisallowEmptyString::fromJson(Json(" ")), QStringLiteral(" "));
    EXPECT_EQ(DisallowEmptyString::toJson(QStringLiteral("id")), Json("id"));
    EXPECT_THROW(DisallowEmptyString::fromJson(Json(1)), TypeError);
}

TEST_F(ConversionTest, PositionsTakenFromEngineDataAreChecked) {
    const MediaList audioOnly = MediaListEntries::standard(false);
    // Without a video entry the lookup throws, so it never reads past the end of the list.
    EXPECT_THROW(MediaListEntries::videoEntry(audioOnly), TypeError);
    const MediaList both = MediaListEntries::standard(true);
    EXPECT_EQ(MediaListEntries::valueOf(MediaListEntries::videoEntry(both), QStringLiteral("LABEL")),
              QStringLiteral("video_0"));
    // The standard video entry has no SOURCE key, and valueOf reports that instead of returning an
    // empty text.
    EXPECT_THROW(MediaListEntries::valueOf(MediaListEntries::videoEntry(both), QStringLiteral("SOURCE")),
                 TypeError);
    // Everything after "://" is the device name, spaces included. Nothing after it gives an empty
    // name, but a text without the separator is an error.
    EXPECT_EQ(MediaListEntries::sourceDevice(QStringLiteral("camera://usb cam 0")),
              QStringLiteral("usb cam 0"));
    EXPECT_EQ(MediaListEntries::sourceDevice(QStringLiteral("camera://")), QString());
    EXPECT_THROW(MediaListEntries::sourceDevice(QStringLiteral("camera")), TypeError);
}
