// CallController entry points.
#include "platform/parlo/bindings_guard.h"
#include "platform/parlo/call_model.h"
#include "platform/parlo/conference_model.h"
#include "platform/parlo/fault_injector.h"

using namespace platform::parlo;
using platform::parlo::bindings::guarded;
using platform::parlo::bindings::mapList;
using platform::parlo::bindings::operation;
using platform::parlo::bindings::text;

// Looks the call up by account and id and returns its details as a native map. This entry point
// shows the pattern most others follow: convert the arguments, then run the work on the engine
// inside operation, all within guarded.
PARLO_EXPORT parlo_MapOf_String_to_String*
parlokit_bindings_CallController_getCallDetails__String_String(int32_t q, parlo_string* accountId,
                                                               parlo_string* callId) {
    // Taken outside the lambda, because inside it __func__ would name the lambda's own call
    // operator instead of this entry point.
    const char* op = __func__;
    return guarded<parlo_MapOf_String_to_String*>(op, [&] {
        // Arguments are converted before operation starts, so the same C++ values serve both its
        // argument list and the work. The inner lambda may capture them by reference because its
        // result is needed before operation can return.
        auto account = text(accountId, op);
        auto id = text(callId, op);
        return operation("CallController.getCallDetails", q, {{"accountId", account}, {"callId", id}},
                         [&](Engine& e) {
                             StringMap details = e.calls().details(account, id);
                             // The injector is asked only when there are details to drop. A query
                             // for an unknown call, empty already, stops at the first test and
                             // does not reach the injected fault.
                             if (!details.empty() && FaultInjector::instance().takeEmptyCallDetails())
                                 details.clear();
                             return NativeValues::stringMap(details);
                         });
    });
}

PARLO_EXPORT parlo_ListOf_String*
parlokit_bindings_CallController_getCallList__String(int32_t q, parlo_string* accountId) {
    const char* op = __func__;
    return guarded<parlo_ListOf_String*>(op, [&] {
        auto account = text(accountId, op);
        // The list is built and turned into a native one within the same lambda, so no reference
        // into the model leaves it.
        return operation("CallController.getCallList", q, {{"accountId", account}},
                         [&](Engine& e) { return NativeValues::stringList(e.calls().list(account)); });
    });
}

PARLO_EXPORT parlo_ListOf_String*
parlokit_bindings_CallController_getConferenceList__String(int32_t q, parlo_string* accountId) {
    const char* op = __func__;
    return guarded<parlo_ListOf_String*>(op, [&] {
        auto account = text(accountId, op);
        // Same shape as getCallList, but asks the conference model, so the two kinds of id are
        // listed separately.
        return operation("CallController.getConferenceList", q, {{"accountId", account}},
                         [&](Engine& e) { return NativeValues::stringList(e.conferences().list(account)); });
    });
}

PARLO_EXPORT parlo_MapOf_String_to_String*
parlokit_bindings_CallController_getConferenceDetails__String_String(int32_t q, parlo_string* accountId,
                                                                     parlo_string* confId) {
    const char* op = __func__;
    return guarded<parlo_MapOf_String_to_String*>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(confId, op);
        // Goes straight to the conference model; a call id is not tried as a fallback here, unlike
        // in currentMediaList.
        return operation(
            "CallController.getConferenceDetails", q, {{"accountId", account}, {"confId", id}},
            [&](Engine& e) { return NativeValues::stringMap(e.conferences().details(account, id)); });
    });
}

// Passes account, target and media to the call model and hands back the text that place returns.
PARLO_EXPORT parlo_string*
parlokit_bindings_CallController_placeCallWithMedia__String_String_ListOf_bindingsMapOf_String_to_String(
    int32_t q, parlo_string* accountId, parlo_string* uri, PARLO_MEDIA_LIST media) {
    const char* op = __func__;
    return guarded<parlo_string*>(op, [&] {
        auto account = text(accountId, op);
        auto to = text(uri, op);
        // The native list of maps is copied into C++ maps once, and that copy is used both for the
        // argument list and for the call.
        auto list = mapList(media, op);
        return operation("CallController.placeCallWithMedia", q,
                         {{"accountId", account}, {"uri", to}, {"media", list}},
                         [&](Engine& e) { return NativeValues::text(e.calls().place(account, to, list)); });
    });
}

PARLO_EXPORT uint8_t
parlokit_bindings_CallController_acceptWithMedia__String_String_ListOf_bindingsMapOf_String_to_String(
    int32_t q, parlo_string* accountId, parlo_string* callId, PARLO_MEDIA_LIST media) {
    const char* op = __func__;
    return guarded<uint8_t>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(callId, op);
        auto list = mapList(media, op);
        // The lambda names uint8_t as its return type, and the conditional turns the model's
        // answer into exactly 1 or 0 for the foreign caller.
        return operation("CallController.acceptWithMedia", q,
                         {{"accountId", account}, {"callId", id}, {"media", list}},
                         [&](Engine& e) -> uint8_t { return e.calls().accept(account, id, list) ? 1 : 0; });
    });
}

// Serves both kinds of id: the call model is asked first, and the conference model only if it has
// no media for the id. The lookup goes by id alone; the account is just part of the operation's
// arguments.
PARLO_EXPORT PARLO_MEDIA_LIST parlokit_bindings_CallController_currentMediaList__String_String(
    int32_t q, parlo_string* accountId, parlo_string* callId) {
    const char* op = __func__;
    return guarded<PARLO_MEDIA_LIST>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(callId, op);
        return operation("CallController.currentMediaList", q, {{"accountId", account}, {"callId", id}},
                         [&](Engine& e) {
                             auto media = e.calls().media(id);
                             if (!media)
                                 media = e.conferences().media(id);
                             // If neither model knows the id, the caller gets an empty list. A
                             // call that is found with an empty media list stops the search too,
                             // since the test is for presence and not for content.
                             return NativeValues::mapList(media.value_or(MapList{}));
                         });
    });
}

// Operations that act on a call or, given a conference id, on the conference.
#define PARLO_CALL_OR_CONF_OP(NAME, LABEL, CALL_EXPR, CONF_EXPR)                                             \
    PARLO_EXPORT uint8_t NAME(int32_t q, parlo_string* accountId, parlo_string* callId) {                    \
        const char* op = __func__;                                                                           \
        return guarded<uint8_t>(op, [&] {                                                                    \
            auto account = text(accountId, op);                                                              \
            auto id = text(callId, op);                                                                      \
            return operation(LABEL, q, {{"accountId", account}, {"id", id}}, [&](Engine& e) -> uint8_t {     \
                if (e.conferences().find(id))                                                                \
                    return (CONF_EXPR) ? 1 : 0;                                                              \
                return (CALL_EXPR) ? 1 : 0;                                                                  \
            });                                                                                              \
        });                                                                                                  \
    }

// Both expressions are pasted into the macro's lambda, so they can use `e`, `account` and `id`,
// and just one of them is evaluated. The conference is tested first, so an id known there never
// reaches the call model. holdConference and unholdConference pass a plain false as the call
// expression: given the id of a call they change nothing and return 0.
PARLO_CALL_OR_CONF_OP(parlokit_bindings_CallController_hangUp__String_String, "CallController.hangUp",
                      e.calls().hangUp(account, id), e.conferences().hangUp(id))
PARLO_CALL_OR_CONF_OP(parlokit_bindings_CallController_hold__String_String, "CallController.hold",
                      e.calls().hold(id, true), e.conferences().hold(id, true))
PARLO_CALL_OR_CONF_OP(parlokit_bindings_CallController_unhold__String_String, "CallController.unhold",
                      e.calls().hold(id, false), e.conferences().hold(id, false))
PARLO_CALL_OR_CONF_OP(parlokit_bindings_CallController_holdConference__String_String,
                      "CallController.holdConference", false, e.conferences().hold(id, true))
PARLO_CALL_OR_CONF_OP(parlokit_bindings_CallController_unholdConference__String_String,
                      "CallController.unholdConference", false, e.conferences().hold(id, false))
PARLO_CALL_OR_CONF_OP(parlokit_bindings_CallController_toggleRecording__String_String,
                      "CallController.toggleRecording", e.calls().toggleRecording(id),
                      e.conferences().toggleRecording(id))

PARLO_EXPORT uint8_t
parlokit_bindings_CallController_requestMediaChange__String_String_ListOf_bindingsMapOf_String_to_String(
    int32_t q, parlo_string* accountId, parlo_string* id, PARLO_MEDIA_LIST media) {
    // Written out by hand because the macro above takes no media argument; the choice between
    // conference and call is the same.
    const char* op = __func__;
    return guarded<uint8_t>(op, [&] {
        auto account = text(accountId, op);
        auto target = text(id, op);
        auto list = mapList(media, op);
        return operation("CallController.requestMediaChange", q,
                         {{"accountId", account}, {"id", target}, {"media", list}},
                         [&](Engine& e) -> uint8_t {
                             // The conference model has to be asked first. Anything it does not
                             // know is treated as a call id, and the call model then decides
                             // whether that exists.
                             if (e.conferences().find(target))
                                 return e.conferences().requestMediaChange(target, list) ? 1 : 0;
                             return e.calls().requestMediaChange(target, list) ? 1 : 0;
                         });
    });
}

// Returns nothing, so a caller learns of no failure from this function's result.
PARLO_EXPORT void parlokit_bindings_CallController_attachLocalVideo__String_String_Boolean(
    int32_t q, parlo_string* accountId, parlo_string* callId, uint8_t attach) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(callId, op);
        // The flag arrives as a byte, and each nonzero value counts as true. It is normalised in
        // both places, so the recorded argument and the one acted on agree: 2 is taken as true in
        // both.
        operation("CallController.attachLocalVideo", q,
                  {{"accountId", account}, {"callId", id}, {"attach", attach != 0}},
                  [&](Engine& e) { e.calls().attachLocalVideo(id, attach != 0); });
    });
}

// Changes the media source of a conference or a call, whichever the id names, with the conference
// tested first as in requestMediaChange.
PARLO_EXPORT uint8_t parlokit_bindings_CallController_switchInput__String_String_String(
    int32_t q, parlo_string* accountId, parlo_string* id, parlo_string* resource) {
    const char* op = __func__;
    return guarded<uint8_t>(op, [&] {
        auto account = text(accountId, op);
        auto target = text(id, op);
        auto source = text(resource, op);
        return operation("CallController.switchInput", q,
                         {{"accountId", account}, {"id", target}, {"resource", source}},
                         [&](Engine& e) -> uint8_t {
                             // Returning from inside this branch keeps a refusal by the conference
                             // final: a 0 from there is not followed by a try on the call model.
                             if (e.conferences().find(target))
                                 return e.conferences().switchInput(target, source) ? 1 : 0;
                             return e.calls().switchInput(target, source) ? 1 : 0;
                         });
    });
}

// Addresses one media stream of a call by its label and passes on whether it should play. No
// conference is looked for, so the id has to be that of a call.
PARLO_EXPORT void parlokit_bindings_CallController_controlRTPReceiver__String_String_String_Boolean(
    int32_t q, parlo_string* accountId, parlo_string* callId, parlo_string* label, uint8_t play) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(callId, op);
        auto media = text(label, op);
        operation("CallController.controlRTPReceiver", q,
                  {{"accountId", account}, {"callId", id}, {"label", media}, {"play", play != 0}},
                  [&](Engine& e) { e.calls().controlRtpReceiver(id, media, play != 0); });
    });
}

// The conference model receives the conference id, the stream id and the flag. The account and the
// two other texts appear only in the operation's argument list.
PARLO_EXPORT void
parlokit_bindings_CallController_setActiveStream__String_String_String_String_String_Boolean(
    int32_t q, parlo_string* accountId, parlo_string* confId, parlo_string* a, parlo_string* b,
    parlo_string* streamId, uint8_t active) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(confId, op);
        auto first = text(a, op);
        auto second = text(b, op);
        // All five texts are converted before the operation starts, so a conversion that throws
        // leaves the conference untouched.
        auto stream = text(streamId, op);
        operation("CallController.setActiveStream", q,
                  {{"accountId", account},
                   {"confId", id},
                   {"a", first},
                   {"b", second},
                   {"streamId", stream},
                   {"active", active != 0}},
                  [&](Engine& e) { e.conferences().setActiveStream(id, stream, active != 0); });
    });
}

// The layout number is handed to the conference model unchanged; no range is checked at this
// level.
PARLO_EXPORT void parlokit_bindings_CallController_setConferenceLayout__String_String_UInt(
    int32_t q, parlo_string* accountId, parlo_string* confId, uint32_t layout) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(confId, op);
        operation("CallController.setConferenceLayout", q,
                  {{"accountId", account}, {"confId", id}, {"layout", layout}},
                  [&](Engine& e) { e.conferences().setLayout(id, layout); });
    });
}

// Puts an existing call into an existing conference. The model is given the call id first and then
// the conference id, so swapping the two would still compile, both being texts.
PARLO_EXPORT uint8_t parlokit_bindings_CallController_addParticipant__String_String_String_String(
    int32_t q, parlo_string* accountId, parlo_string* callId, parlo_string* accountId2,
    parlo_string* confId) {
    const char* op = __func__;
    return guarded<uint8_t>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(callId, op);
        auto account2 = text(accountId2, op);
        auto conf = text(confId, op);
        // Both accounts are listed among the arguments, while the model works from the two ids
        // alone.
        return operation("CallController.addParticipant", q,
                         {{"accountId", account}, {"callId", id}, {"accountId2", account2}, {"confId", conf}},
                         [&](Engine& e) -> uint8_t { return e.conferences().add(id, conf) ? 1 : 0; });
    });
}

// Joins two calls, where addParticipant takes a call and a conference. The first account and both
// call ids go to the model.
PARLO_EXPORT uint8_t
parlokit_bindings_CallController_joinParticipant__String_String_String_String_Boolean_Boolean(
    int32_t q, parlo_string* accountId, parlo_string* callId, parlo_string* accountId2, parlo_string* callId2,
    uint8_t attached, uint8_t audioOnly) {
    const char* op = __func__;
    return guarded<uint8_t>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(callId, op);
        auto account2 = text(accountId2, op);
        auto id2 = text(callId2, op);
        // The second account and the two flags are part of the argument list but are not passed to
        // join, so they do not alter how the calls are joined.
        return operation(
            "CallController.joinParticipant", q,
            {{"accountId", account},
             {"callId", id},
             {"accountId2", account2},
             {"callId2", id2},
             {"attached", attached != 0},
             {"audioOnly", audioOnly != 0}},
            [&](Engine& e) -> uint8_t { return e.conferences().join(account, id, id2) ? 1 : 0; });
    });
}

// Sends a call on to the given target, which is passed as plain text. The result says whether the
// call model accepted the request, as 1 or 0.
PARLO_EXPORT uint8_t parlokit_bindings_CallController_transfer__String_String_String(int32_t q,
                                                                                     parlo_string* accountId,
                                                                                     parlo_string* callId,
                                                                                     parlo_string* target) {
    const char* op = __func__;
    return guarded<uint8_t>(op, [&] {
        auto account = text(accountId, op);
        auto id = text(callId, op);
        auto to = text(target, op);
        return operation("CallController.transfer", q,
                         {{"accountId", account}, {"callId", id}, {"target", to}},
                         [&](Engine& e) -> uint8_t { return e.calls().transfer(id, to) ? 1 : 0; });
    });
}

// Has no account or call argument: the call model picks the call and returns its id. That id is
// known only after the tones are played, whereas operation takes its arguments beforehand, so this
// function works on the engine and writes its journal entry itself.
PARLO_EXPORT void parlokit_bindings_CallController_playDTMF__String(int32_t q, parlo_string* keys) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto tones = text(keys, op);
        // The engine is fetched once and kept in a local, so both paths below use the same one for
        // the call and for the journal.
        auto engine = Engine::current();
        if (auto sip = engine->sip()) {
            // With a sip object present the tones go there and the call model is not touched. The
            // entry is written after the call, so one that throws leaves no entry, and it holds
            // the keys without a call id.
            sip->call("CallController.playDTMF", {{"keys", tones}});
            engine->journal().record("CallController.playDTMF", q, {{"keys", tones}});
            return;
        }
        // Playing and recording share one locked section, so no other locked work can come between
        // the tones and their entry. The account models and call models expect the engine lock to
        // be held.
        engine->locked([&] {
            std::string callId = engine->calls().playDtmf(tones);
            // Records the call id the model returned along with the keys, so the journal shows
            // which call the tones went to.
            engine->journal().record("CallController.playDTMF", q, {{"keys", tones}, {"callId", callId}});
        });
    });
}
