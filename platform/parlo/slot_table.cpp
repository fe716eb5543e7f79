/*
 * Moves listener events between JSON, queued engine values and native callbacks. Templates read
 * each callback's C signature and derive from it both the argument kinds and a caller that
 * restores the erased function pointer, and the slot macros build one table per listener out of
 * these. An event given as JSON is checked against the kinds in argsFromJson, and the resulting
 * values go later to the slot's invoke, which makes the native handles and calls the callback. A
 * slot's number is its position in the table, so the order of the macro lists matters.
 */
#include "platform/parlo/slot_table.h"

#include "platform/parlo/native_values.h"
#include "platform/parlo/parlo_abi.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

namespace platform::parlo {

namespace {

// Left undefined on purpose of the type system: a slot whose parameter type has no specialisation
// below fails to compile. Each make that reads its value falls back to an empty or zero one when
// the variant holds another type.
template <class T> struct NativeArg;

template <> struct NativeArg<parlo_string*> {
    static constexpr const char* kind = "text";
    static parlo_string* make(const Value& v) {
        auto* s = std::get_if<std::string>(&v);
        return NativeValues::text(s ? *s : std::string());
    }
};
template <> struct NativeArg<parlo_MapOf_String_to_String*> {
    static constexpr const char* kind = "map";
    static parlo_MapOf_String_to_String* make(const Value& v) {
        auto* m = std::get_if<StringMap>(&v);
        return NativeValues::stringMap(m ? *m : StringMap());
    }
};
template <> struct NativeArg<parlo_MapOf_String_to_Int*> {
    static constexpr const char* kind = "intMap";
    static parlo_MapOf_String_to_Int* make(const Value& v) {
        auto* m = std::get_if<StringIntMap>(&v);
        return NativeValues::stringIntMap(m ? *m : StringIntMap());
    }
};
template <> struct NativeArg<parlo_ListOf_String*> {
    static constexpr const char* kind = "list";
    static parlo_ListOf_String* make(const Value& v) {
        auto* l = std::get_if<StringList>(&v);
        return NativeValues::stringList(l ? *l : StringList());
    }
};
template <> struct NativeArg<parlo_ListOf_bindingsMapOf_String_to_String*> {
    static constexpr const char* kind = "mapList";
    static parlo_ListOf_bindingsMapOf_String_to_String* make(const Value& v) {
        auto* l = std::get_if<MapList>(&v);
        return NativeValues::mapList(l ? *l : MapList());
    }
};
// The type must match exactly, with no conversion between alternatives: a Value holding true or
// 5.0 gives 0 here.
template <> struct NativeArg<int32_t> {
    static constexpr const char* kind = "int";
    static int32_t make(const Value& v) {
        auto* i = std::get_if<int32_t>(&v);
        return i ? *i : 0;
    }
};
// A uint8_t parameter is treated as a boolean, so its kind is "bool" and the callback receives
// only 0 or 1.
template <> struct NativeArg<uint8_t> {
    static constexpr const char* kind = "bool";
    static uint8_t make(const Value& v) {
        auto* b = std::get_if<bool>(&v);
        return (b && *b) ? 1 : 0;
    }
};
template <> struct NativeArg<double> {
    static constexpr const char* kind = "double";
    static double make(const Value& v) {
        auto* d = std::get_if<double>(&v);
        return d ? *d : 0.0;
    }
};
template <> struct NativeArg<float> {
    static constexpr const char* kind = "float";
    static float make(const Value& v) {
        auto* f = std::get_if<float>(&v);
        return f ? *f : 0.0f;
    }
};
// The value is ignored; the callback gets the address of a pointer it may write to. The pointer
// belongs to the thread, so the address outlives the call, but the next make on the same thread
// clears what was stored.
template <> struct NativeArg<void**> {
    static constexpr const char* kind = "out";
    static void** make(const Value&) {
        thread_local void* slot = nullptr;
        slot = nullptr;
        return &slot;
    }
};

template <class F> struct SlotTraits;

// The leading void* is the listener object and stays outside A, so neither the kinds nor the
// argument count include it.
template <class... A> struct SlotTraits<uint8_t (*)(void*, A...)> {
    using Fn = uint8_t (*)(void*, A...);
    static uint8_t invoke(AnyFn fn, void* object, const std::vector<Value>& args) {
        // The callback is not called on a count mismatch, because the indexing in call would read
        // past the end of args.
        if (args.size() != sizeof...(A))
            return 255;
        // The cast is valid only when fn was registered for this same slot; calling through
        // another signature is undefined behaviour.
        return call(reinterpret_cast<Fn>(fn), object, args, std::index_sequence_for<A...>{});
    }
    template <std::size_t... I>
    static uint8_t call(Fn callback, void* object, [[maybe_unused]] const std::vector<Value>& args,
                        std::index_sequence<I...>) {
        // braced initialisation makes the handles in slot order
        std::tuple<A...> native{NativeArg<A>::make(args[I])...};
        // The tuple is complete before the callback starts; handles made directly in the call's
        // argument list would be made in an unspecified order.
        return std::apply([&](A... a) { return callback(object, a...); }, native);
    }
    static std::vector<std::string> kinds() { return {NativeArg<A>::kind...}; }
};

// Joins IFACE and NAME into the callback's type name: X and y give parlo_X_y_fn. N is not used,
// since the position in the list already numbers the slot, and the trailing comma lets entries
// follow one another inside the braces.
#define PARLO_SLOT_ENTRY(IFACE, N, NAME, PARAMS)                                                             \
    SlotTable::Slot{#NAME, &SlotTraits<parlo_##IFACE##_##NAME##_fn>::invoke,                                 \
                    SlotTraits<parlo_##IFACE##_##NAME##_fn>::kinds()},

// The first call builds all four tables, whichever kind it asks for. They are function statics, so
// their construction is thread-safe and returned references stay valid while the program runs.
const std::vector<SlotTable::Slot>& table(ListenerKind kind) {
    static const std::vector<SlotTable::Slot> call{PARLO_CallNotifier_SLOTS(PARLO_SLOT_ENTRY)};
    static const std::vector<SlotTable::Slot> configuration{
        PARLO_ConfigurationNotifier_SLOTS(PARLO_SLOT_ENTRY)};
    static const std::vector<SlotTable::Slot> presence{PARLO_PresenceNotifier_SLOTS(PARLO_SLOT_ENTRY)};
    static const std::vector<SlotTable::Slot> video{PARLO_VideoNotifier_SLOTS(PARLO_SLOT_ENTRY)};
    switch (kind) {
    case ListenerKind::Call:
        return call;
    case ListenerKind::Configuration:
        return configuration;
    case ListenerKind::Presence:
        return presence;
    case ListenerKind::Video:
        return video;
    }
    // Reached only for a value outside the enumerators.
    return call;
}

// A JSON integer that fits 32 bits; reals and larger numbers do not.
std::optional<int32_t> int32Of(const nlohmann::json& j) {
    // Unsigned has to be tested first, because is_number_integer is also true for it. Read as
    // int64_t, 18446744073709551615 would turn into -1 and pass the range check.
    if (j.is_number_unsigned()) {
        const auto v = j.get<uint64_t>();
        // 2147483647 still fits; 2147483648 falls through to nullopt.
        if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return static_cast<int32_t>(v);
    } else if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(v);
    }
    return std::nullopt;
}

// Builds the value that NativeArg expects for this kind. The match is strict: no text is parsed
// into numbers, and a boolean is not an int.
std::optional<Value> valueFromJson(const std::string& kind, const nlohmann::json& j) {
    // The checks below see only the outer type. A "map" of {"a": 1} or a "list" of ["x", 2] passes
    // them and throws inside get, which the catch turns into nullopt.
    try {
        if (kind == "text" && j.is_string())
            return Value{j.get<std::string>()};
        if (kind == "int") {
            if (auto v = int32Of(j))
                return Value{*v};
            return std::nullopt;
        }
        if (kind == "bool" && j.is_boolean())
            return Value{j.get<bool>()};
        // Integers are accepted as well, so 3 becomes 3.0.
        if (kind == "double" && j.is_number())
            return Value{j.get<double>()};
        if (kind == "float" && j.is_number()) {
            const double v = j.get<double>();
            // Converting a double outside the float range is undefined, so 1e39 is refused before
            // the cast.
            if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
                return std::nullopt;
            return Value{static_cast<float>(v)};
        }
        if (kind == "map" && j.is_object())
            return Value{j.get<StringMap>()};
        // Converted entry by entry so that int32Of checks each number; the library's own
        // conversion would narrow 3000000000 silently. One bad entry rejects the whole map.
        if (kind == "intMap" && j.is_object()) {
            StringIntMap map;
            for (auto it = j.begin(); it != j.end(); ++it) {
                auto v = int32Of(it.value());
                if (!v)
                    return std::nullopt;
                map[it.key()] = *v;
            }
            return Value{std::move(map)};
        }
        if (kind == "list" && j.is_array())
            return Value{j.get<StringList>()};
        if (kind == "mapList" && j.is_array())
            return Value{j.get<MapList>()};
        // Whatever the JSON holds here is accepted, but the position must be present, because
        // argsFromJson compares counts.
        if (kind == "out")
            return Value{OutSlot{}};
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

} // namespace

const std::vector<SlotTable::Slot>& SlotTable::slots(ListenerKind kind) {
    return table(kind);
}

const char* SlotTable::listenerName(ListenerKind kind) {
    switch (kind) {
    case ListenerKind::Call:
        return "CallNotifier";
    case ListenerKind::Configuration:
        return "ConfigurationNotifier";
    case ListenerKind::Presence:
        return "PresenceNotifier";
    case ListenerKind::Video:
        return "VideoNotifier";
    }
    return "?";
}

// Takes the short name as well as the one listenerName returns, so its output can be passed back
// in. Case matters.
std::optional<ListenerKind> SlotTable::listenerByName(const std::string& name) {
    if (name == "call" || name == "CallNotifier")
        return ListenerKind::Call;
    if (name == "configuration" || name == "ConfigurationNotifier")
        return ListenerKind::Configuration;
    if (name == "presence" || name == "PresenceNotifier")
        return ListenerKind::Presence;
    if (name == "video" || name == "VideoNotifier")
        return ListenerKind::Video;
    return std::nullopt;
}

// Numbers are compared as text, not parsed: "2" finds the third slot, while "02" and "+2" find
// nothing and bad input cannot throw.
std::optional<int> SlotTable::slotIndex(ListenerKind kind, const std::string& nameOrNumber) {
    const auto& all = slots(kind);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (nameOrNumber == all[i].name || nameOrNumber == std::to_string(i))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// The slot must be in range, as slotIndex returns it; at() throws otherwise, also for a negative
// number, which the cast makes huge. The error pointer is written without a null check.
std::optional<std::vector<Value>> SlotTable::argsFromJson(ListenerKind kind, int slot,
                                                          const nlohmann::json& args, std::string* error) {
    const auto& info = slots(kind).at(static_cast<std::size_t>(slot));
    if (!args.is_array() || args.size() != info.argKinds.size()) {
        *error = std::string(info.name) + " takes " + std::to_string(info.argKinds.size()) + " arguments";
        return std::nullopt;
    }
    std::vector<Value> values;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto v = valueFromJson(info.argKinds[i], args[i]);
        // The first argument that does not fit ends the conversion, and the message counts
        // arguments from 0.
        if (!v) {
            *error =
                std::string(info.name) + ": argument " + std::to_string(i) + " must be " + info.argKinds[i];
            return std::nullopt;
        }
        values.push_back(std::move(*v));
    }
    return values;
}

nlohmann::json SlotTable::valueToJson(const Value& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            // Neither type has a JSON form, so the branch must be constexpr for the conversion
            // below not to be compiled for them. Both come out as null.
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, OutSlot>)
                return nullptr;
            else
                return nlohmann::json(v);
        },
        value);
}

} // namespace platform::parlo
