/*
 * Carries out test commands given as JSON objects and answers each with a JSON object whose ok
 * field tells the outcome. Text enters through runText, which parses it and calls run; run passes
 * the object to runChecked and turns a refused number into a failure reply. runChecked goes
 * through the commands in three groups: those that need no engine, those that handle locking
 * themselves, and the rest, which are noted in the journal and run under the engine lock. The
 * small readers at the top fetch fields and supply defaults.
 */
#include "platform/parlo/control.h"

#include "platform/parlo/account_model.h"
#include "platform/parlo/call_model.h"
#include "platform/parlo/callback_queue.h"
#include "platform/parlo/conference_model.h"
#include "platform/parlo/engine.h"
#include "platform/parlo/fault_injector.h"
#include "platform/parlo/handle_registry.h"
#include "platform/parlo/journal.h"
#include "platform/parlo/presence_model.h"
#include "platform/parlo/slot_table.h"
#include "platform/parlo/video_model.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform::parlo {

namespace {

using json = nlohmann::json;

json failure(const std::string& error) {
    return {{"ok", false}, {"error", error}};
}
// Takes its argument by value, so callers pass the extra fields and ok is added to that copy.
json success(json extra = json::object()) {
    extra["ok"] = true;
    return extra;
}

// A field whose number does not fit what the command reads; the command is refused.
struct Refused {
    std::string key;
};

// A missing field and one of another type both give the fallback.
std::string str(const json& c, const char* key, const std::string& fallback = {}) {
    auto it = c.find(key);
    return (it != c.end() && it->is_string()) ? it->get<std::string>() : fallback;
}
// A whole number in [low, high]; a real is taken only when it is one exactly.
int64_t bounded(const json& c, const char* key, int64_t fallback, int64_t low, int64_t high) {
    auto it = c.find(key);
    // A field that is missing or not a number gives the fallback; only a number that cannot be
    // represented is refused. So "5" in quotes counts as absent, while 5.5 is an error.
    if (it == c.end() || !it->is_number())
        return fallback;
    // Tested first because the library also counts unsigned values as integers. Only the upper
    // limit is compared, which relies on low being zero or less and high not being negative, as
    // with all callers here.
    if (it->is_number_unsigned()) {
        const auto v = it->get<uint64_t>();
        if (v <= static_cast<uint64_t>(high))
            return static_cast<int64_t>(v);
    } else if (it->is_number_integer()) {
        const auto v = it->get<int64_t>();
        if (v >= low && v <= high)
            return v;
    } else {
        // 2^63 is exact as a double; the range test runs before any conversion.
        const double v = it->get<double>();
        // 3.0 passes and becomes 3, 3.5 fails the trunc test, and 1e300 fails the range test. The
        // upper comparison is strict because 2^63 itself is one more than int64_t can hold.
        if (std::isfinite(v) && std::trunc(v) == v && v >= -9223372036854775808.0 &&
            v < 9223372036854775808.0) {
            const auto whole = static_cast<int64_t>(v);
            if (whole >= low && whole <= high)
                return whole;
        }
    }
    throw Refused{key};
}
int64_t num(const json& c, const char* key, int64_t fallback = 0) {
    return bounded(c, key, fallback, std::numeric_limits<int64_t>::min(),
                   std::numeric_limits<int64_t>::max());
}
// The cast cannot lose anything, since bounded has refused whatever lies outside 32 bits;
// 4294967296 is refused rather than becoming 0.
int32_t num32(const json& c, const char* key, int32_t fallback = 0) {
    return static_cast<int32_t>(
        bounded(c, key, fallback, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Counts bracket levels outside strings, without building anything.
bool nestedDeeperThan(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char ch : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets in it stay uncounted.
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            // With a limit of 100, the hundredth open level passes and the next one stops the
            // scan. Whether brackets match is left to the parser.
            if (++depth > limit)
                return true;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return false;
}
bool boolean(const json& c, const char* key, bool fallback = false) {
    auto it = c.find(key);
    return (it != c.end() && it->is_boolean()) ? it->get<bool>() : fallback;
}

json handleCounts() {
    auto counts = HandleRegistry::instance().liveCounts();
    json live = json::object();
    int64_t total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // The position in counts is the numeric value of the HandleKind.
        live[handleKindName(static_cast<HandleKind>(i))] = counts[i];
        // Client handles are listed under live but left out of total.
        if (static_cast<HandleKind>(i) != HandleKind::Client)
            total += counts[i];
    }
    return success({{"live", live}, {"total", total}, {"misuse", HandleRegistry::instance().misuses()}});
}

json callbackResults() {
    json out = json::array();
    for (const auto& r : CallbackQueue::instance().results())
        out.push_back(
            {{"queue", r.queueId}, {"listener", r.listener}, {"slot", r.slot}, {"result", r.result}});
    return success({{"results", out}});
}

json engineState(Engine& engine) {
    // One lock spans the whole snapshot, so calls, conferences and accounts belong to the same
    // moment.
    return engine.locked([&] {
        json calls = json::object();
        for (const auto& accountId : engine.accounts().list()) {
            for (const auto& id : engine.calls().list(accountId))
                calls[id] = engine.calls().details(accountId, id);
        }
        json conferences = json::object();
        json accounts = json::object();
        for (const auto& accountId : engine.accounts().list()) {
            for (const auto& id : engine.conferences().list(accountId)) {
                // Not checked for null: the id was listed under this same lock, so the conference
                // is still there.
                auto* c = engine.conferences().find(id);
                conferences[id] = {{"calls", c->calls}, {"layout", c->layout}};
            }
            accounts[accountId] = {{"registration", engine.accounts().registrationState(accountId)},
                                   {"activeCodecs", engine.accounts().activeCodecs(accountId)}};
        }
        return success({{"running", engine.running()},
                        {"stopped", engine.stopped()},
                        {"accounts", accounts},
                        {"calls", calls},
                        {"conferences", conferences},
                        {"presence", engine.presence().state()},
                        {"video", engine.video().state()}});
    });
}

} // namespace

json Control::parse(const std::string& text) {
    // Both kinds of bad text come back as a discarded value, not an exception: too deep a nesting
    // here, and a syntax error through the false argument below. Callers must test is_discarded
    // before use.
    if (nestedDeeperThan(text, maxDepth))
        return json(json::value_t::discarded);
    return json::parse(text, nullptr, false);
}

std::string Control::dump(const json& reply) {
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

json Control::runText(const std::string& text) {
    const json command = parse(text);
    if (command.is_discarded())
        return failure("not JSON, or nested deeper than " + std::to_string(maxDepth) + " levels");
    return run(command);
}

json Control::run(const json& c) {
    // Only Refused is turned into a reply here; an exception from the JSON library goes on to the
    // caller.
    try {
        return runChecked(c);
    } catch (const Refused& r) {
        return failure(r.key + " does not fit the number it is read as");
    }
}

json Control::runChecked(const json& c) {
    if (!c.is_object())
        return failure("a command is a JSON object");
    // A missing cmd reads as empty text, matches no command and ends in the unknown command reply.
    const std::string cmd = str(c, "cmd");

    // commands that do not need an engine
    if (cmd == "handles")
        return handleCounts();
    if (cmd == "callbackResults")
        return callbackResults();
    if (cmd == "fault") {
        if (!FaultInjector::instance().arm(str(c, "name"), num32(c, "count", 1)))
            return failure(std::string("unknown fault; known: ") + FaultInjector::knownFaults);
        return success();
    }
    // Handled before Engine::current is called below, so this command does not fetch an engine
    // first.
    if (cmd == "reset") {
        Engine::resetCurrent();
        return success();
    }

    auto engine = Engine::current();
    // A negative since is refused, because the cast would turn it into a huge unsigned number.
    if (cmd == "journal")
        return success({{"entries", engine->journal().entries(static_cast<uint64_t>(
                                        bounded(c, "since", 0, 0, std::numeric_limits<int64_t>::max())))}});
    if (cmd == "state")
        return engineState(*engine);
    if (cmd == "clock") {
        engine->scheduler().setManual(boolean(c, "manual", true));
        return success({{"manual", engine->scheduler().manual()}});
    }
    if (cmd == "advance") {
        // without the engine lock: the engine thread needs it to run what falls due
        engine->scheduler().advance(num(c, "ms", 0));
        return success({{"now", engine->scheduler().now()}});
    }
    if (cmd == "waitTimeout") {
        CallbackQueue::instance().setWaitTimeout(std::chrono::milliseconds(num(c, "ms", 500)));
        return success();
    }

    // Written before the command runs, so the note is made ahead of what the command causes. The
    // commands answered above return before this point and are not noted here.
    engine->journal().note("control", Journal::redact(c));
    // The return type is spelled out so that every branch, success or failure, yields the same
    // json type.
    return engine->locked([&]() -> json {
        if (cmd == "incomingCall") {
            std::string account = str(c, "accountId", engine->defaultAccount());
            std::string id = engine->calls().incoming(account, str(c, "from"), boolean(c, "video"),
                                                      num(c, "hangUpAfterMs", -1));
            if (id.empty())
                return failure("no such account or no caller");
            return success({{"callId", id}});
        }
        if (cmd == "farEnd") {
            if (!engine->calls().farEnd(str(c, "callId"), str(c, "action")))
                return failure("no live call with that id, or the action does not apply");
            return success();
        }
        if (cmd == "registration") {
            engine->accounts().registrationResult(str(c, "accountId", engine->defaultAccount()),
                                                  str(c, "state", "REGISTERED"), num32(c, "code", 0),
                                                  str(c, "detail"));
            return success();
        }
        if (cmd == "incomingMessage") {
            StringMap body;
            // An object is taken as a map from content type to text. Otherwise a single entry is
            // built, so text "hi" alone becomes text/plain with hi.
            if (c.contains("body") && c["body"].is_object())
                body = c["body"].get<StringMap>();
            else
                body = {{str(c, "contentType", "text/plain"), str(c, "text")}};
            engine->presence().incomingMessage(str(c, "from"), body);
            return success();
        }
        if (cmd == "buddy") {
            engine->presence().buddyChanged(str(c, "uri"), num32(c, "status", 1), str(c, "note"));
            return success();
        }
        if (cmd == "subscriptionState") {
            engine->presence().subscriptionState(str(c, "uri"), num32(c, "state", 1));
            return success();
        }
        if (cmd == "serverError") {
            engine->presence().serverError(str(c, "error"), str(c, "message"));
            return success();
        }
        if (cmd == "startDecoding") {
            engine->video().startDecoding(str(c, "rendererId"), num32(c, "width", 640),
                                          num32(c, "height", 480), boolean(c, "mixer"));
            return success();
        }
        if (cmd == "stopDecoding") {
            if (!engine->video().stopDecoding(str(c, "rendererId")))
                return failure("the renderer is not decoding");
            return success();
        }
        if (cmd == "pushFrame") {
            if (!engine->video().pushFrame(str(c, "rendererId")))
                return failure("no frame callback, or the renderer has no frames");
            return success();
        }
        if (cmd == "emit") {
            // Listener, slot and arguments are checked in this order because each step needs the
            // result of the one before. Nothing is emitted unless all three succeed.
            auto kind = SlotTable::listenerByName(str(c, "listener"));
            if (!kind)
                return failure("listener is one of call, configuration, presence, video");
            // A slot may be given as number or name; a number is written out as text, 7 as "7", so
            // that slotIndex takes one form.
            std::string slotText =
                c.contains("slot") && c["slot"].is_number() ? std::to_string(num(c, "slot")) : str(c, "slot");
            auto slot = SlotTable::slotIndex(*kind, slotText);
            if (!slot)
                return failure("no such slot");
            std::string error;
            auto args = SlotTable::argsFromJson(*kind, *slot, c.value("args", json::array()), &error);
            if (!args)
                return failure(error);
            engine->emitSlot(*kind, *slot, std::move(*args));
            return success();
        }
        return failure("unknown command");
    });
}

} // namespace platform::parlo
