// The exported test control functions: each builds one control command.
#include "platform/parlo/parlosim.h"

#include "platform/parlo/control.h"
#include "platform/parlo/engine.h"

#include <cstdlib>
#include <cstring>

namespace {

using json = nlohmann::json;
using platform::parlo::Control;

// Copies the text with its terminating zero into malloc memory, so "ok" takes 3 bytes. It has to
// be malloc because parlosim_free hands the pointer to std::free. Returns null when the memory
// cannot be had.
char* copy(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Maps a null pointer to an empty string, since building a std::string from null is undefined
// behaviour.
std::string arg(const char* text) {
    return text ? text : "";
}

// Turns an exception from the command into an ordinary reply with "ok" false and the error text,
// so callers treat a refused command and a throwing one alike.
json run(const json& command) noexcept {
    try {
        return Control::run(command);
    } catch (const std::exception& e) {
        return {{"ok", false}, {"error", e.what()}};
    } catch (...) {
        return {{"ok", false}, {"error", "the command failed"}};
    }
}

// No exception leaves a control function.
template <class R, class F> R contained(R failed, F&& body) noexcept {
    // Gives back the caller's failure value if the body throws. The functions that return text
    // need this because they read and dump the reply outside run().
    try {
        return body();
    } catch (...) {
        return failed;
    }
}

// A reply without an "ok" field counts as failed.
bool ok(const json& command) {
    return run(command).value("ok", false);
}

} // namespace

PARLO_EXPORT char* parlosim_command(const char* text) {
    return contained<char*>(nullptr, [&] {
        json reply;
        // A std::exception from the command still gives a JSON reply that names the error. Null is
        // left for what goes wrong beyond that, such as no memory for the copy.
        try {
            reply = Control::runText(arg(text));
        } catch (const std::exception& e) {
            reply = {{"ok", false}, {"error", e.what()}};
        }
        return copy(Control::dump(reply));
    });
}

// Accepts null, as std::free does, so the result of a failed call can be passed in unchecked.
PARLO_EXPORT void parlosim_free(char* text) {
    std::free(text);
}

PARLO_EXPORT void parlosim_reset(void) {
    run({{"cmd", "reset"}});
}

PARLO_EXPORT void parlosim_set_manual_clock(uint8_t manual) {
    run({{"cmd", "clock"}, {"manual", manual != 0}});
}

PARLO_EXPORT void parlosim_advance(int64_t ms) {
    run({{"cmd", "advance"}, {"ms", ms}});
}

PARLO_EXPORT char* parlosim_incoming_call(const char* from, uint8_t video) {
    return contained<char*>(nullptr, [&] {
        json reply = run({{"cmd", "incomingCall"}, {"from", arg(from)}, {"video", video != 0}});
        // A reply without "callId", such as the error reply from run(), yields an empty string;
        // null means that no text could be made at all.
        return copy(reply.value("callId", ""));
    });
}

PARLO_EXPORT uint8_t parlosim_far_end(const char* callId, const char* action) {
    return ok({{"cmd", "farEnd"}, {"callId", arg(callId)}, {"action", arg(action)}}) ? 1 : 0;
}

PARLO_EXPORT void parlosim_registration_result(const char* accountId, const char* state, int32_t code) {
    run({{"cmd", "registration"}, {"accountId", arg(accountId)}, {"state", arg(state)}, {"code", code}});
}

PARLO_EXPORT void parlosim_incoming_message(const char* from, const char* contentType, const char* body) {
    // The content type becomes the only key of the body, so "text/plain" and "hi" give
    // {"text/plain": "hi"}.
    run({{"cmd", "incomingMessage"}, {"from", arg(from)}, {"body", {{arg(contentType), arg(body)}}}});
}

PARLO_EXPORT void parlosim_buddy_notification(const char* uri, int32_t status, const char* note) {
    run({{"cmd", "buddy"}, {"uri", arg(uri)}, {"status", status}, {"note", arg(note)}});
}

PARLO_EXPORT void parlosim_subscription_state(const char* uri, int32_t state) {
    run({{"cmd", "subscriptionState"}, {"uri", arg(uri)}, {"state", state}});
}

PARLO_EXPORT void parlosim_server_error(const char* error, const char* message) {
    run({{"cmd", "serverError"}, {"error", arg(error)}, {"message", arg(message)}});
}

PARLO_EXPORT uint8_t parlosim_start_decoding(const char* rendererId, int32_t width, int32_t height) {
    return ok({{"cmd", "startDecoding"},
               {"rendererId", arg(rendererId)},
               {"width", width},
               {"height", height}})
               ? 1
               : 0;
}

PARLO_EXPORT uint8_t parlosim_stop_decoding(const char* rendererId) {
    return ok({{"cmd", "stopDecoding"}, {"rendererId", arg(rendererId)}}) ? 1 : 0;
}

PARLO_EXPORT uint8_t parlosim_push_frame(const char* rendererId) {
    return ok({{"cmd", "pushFrame"}, {"rendererId", arg(rendererId)}}) ? 1 : 0;
}

PARLO_EXPORT uint8_t parlosim_emit(const char* listener, const char* slot, const char* argsJson) {
    return contained<uint8_t>(0, [&]() -> uint8_t {
        // Null or empty arguments stand for an empty list. Other text must parse as JSON, or the
        // function returns 0 without running a command.
        auto args = Control::parse(arg(argsJson).empty() ? std::string("[]") : arg(argsJson));
        if (args.is_discarded())
            return 0;
        return ok({{"cmd", "emit"}, {"listener", arg(listener)}, {"slot", arg(slot)}, {"args", args}}) ? 1
                                                                                                       : 0;
    });
}

PARLO_EXPORT void parlosim_fault(const char* name, int32_t count) {
    run({{"cmd", "fault"}, {"name", arg(name)}, {"count", count}});
}

PARLO_EXPORT char* parlosim_journal(void) {
    // Returns the whole reply as JSON text, so a failed command shows as "ok" false inside the
    // text and not as null.
    return contained<char*>(nullptr, [&] { return copy(Control::dump(run({{"cmd", "journal"}}))); });
}

PARLO_EXPORT char* parlosim_handle_counts(void) {
    return contained<char*>(nullptr, [&] { return copy(Control::dump(run({{"cmd", "handles"}}))); });
}

PARLO_EXPORT char* parlosim_callback_results(void) {
    return contained<char*>(nullptr, [&] { return copy(Control::dump(run({{"cmd", "callbackResults"}}))); });
}
