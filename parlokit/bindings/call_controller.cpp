/*
 * Forwards each call and conference operation to one engine entry point and turns the raw answer
 * into a Qt value. PARLOKIT_CALL gets the entry's symbol and the arguments; texts, maps and lists
 * that come back go through readResult, flags are compared with zero, and void operations return
 * nothing. The part of a symbol after the double underscore spells the parameter types, so
 * arguments must keep that order. No state is kept between calls, so whatever ids an operation
 * needs come in as arguments.
 */
#include "parlokit/bindings/call_controller.h"

#include "parlokit/bindings/engine_call.h"

namespace parlokit {

using detail::readResult;

StringMap CallController::getCallDetails(const QString& accountId, const QString& callId) {
    return readResult(
        PARLOKIT_CALL(parlokit_bindings_CallController_getCallDetails__String_String, accountId, callId));
}

QStringList CallController::getCallList(const QString& accountId) {
    return readResult(PARLOKIT_CALL(parlokit_bindings_CallController_getCallList__String, accountId));
}

QStringList CallController::getConferenceList(const QString& accountId) {
    return readResult(PARLOKIT_CALL(parlokit_bindings_CallController_getConferenceList__String, accountId));
}

StringMap CallController::getConferenceDetails(const QString& accountId, const QString& confId) {
    return readResult(PARLOKIT_CALL(parlokit_bindings_CallController_getConferenceDetails__String_String,
                                    accountId, confId));
}

// ListOf_bindingsMapOf_String_to_String in the symbol stands for the MediaList, a list of
// text-to-text maps. The resulting text is not tested here, so a caller must be ready for an empty
// one.
QString CallController::placeCallWithMedia(const QString& accountId, const QString& uri,
                                           const MediaList& media) {
    return readResult(PARLOKIT_CALL(
        parlokit_bindings_CallController_placeCallWithMedia__String_String_ListOf_bindingsMapOf_String_to_String,
        accountId, uri, media));
}

// Unlike placeCallWithMedia this gets a number back: 0 gives false and any other value, such as 1,
// gives true, so callers never see the engine's own number type.
bool CallController::acceptWithMedia(const QString& accountId, const QString& callId,
                                     const MediaList& media) {
    return PARLOKIT_CALL(
               parlokit_bindings_CallController_acceptWithMedia__String_String_ListOf_bindingsMapOf_String_to_String,
               accountId, callId, media) != 0;
}

MediaList CallController::currentMediaList(const QString& accountId, const QString& callId) {
    return readResult(
        PARLOKIT_CALL(parlokit_bindings_CallController_currentMediaList__String_String, accountId, callId));
}

bool CallController::hangUp(const QString& accountId, const QString& callId) {
    return PARLOKIT_CALL(parlokit_bindings_CallController_hangUp__String_String, accountId, callId) != 0;
}

bool CallController::hold(const QString& accountId, const QString& callId) {
    return PARLOKIT_CALL(parlokit_bindings_CallController_hold__String_String, accountId, callId) != 0;
}

bool CallController::unhold(const QString& accountId, const QString& callId) {
    return PARLOKIT_CALL(parlokit_bindings_CallController_unhold__String_String, accountId, callId) != 0;
}

// Takes a conference id where hold takes a call id. The two entries have the same parameter types,
// so the compiler cannot catch a mix-up.
bool CallController::holdConference(const QString& accountId, const QString& confId) {
    return PARLOKIT_CALL(parlokit_bindings_CallController_holdConference__String_String, accountId, confId) !=
           0;
}

bool CallController::unholdConference(const QString& accountId, const QString& confId) {
    return PARLOKIT_CALL(parlokit_bindings_CallController_unholdConference__String_String, accountId,
                         confId) != 0;
}

// Just the ids go in, not a wanted state, so a caller cannot ask for recording on or off with this
// operation.
bool CallController::toggleRecording(const QString& accountId, const QString& id) {
    return PARLOKIT_CALL(parlokit_bindings_CallController_toggleRecording__String_String, accountId, id) != 0;
}

bool CallController::requestMediaChange(const QString& accountId, const QString& id, const MediaList& media) {
    return PARLOKIT_CALL(
               parlokit_bindings_CallController_requestMediaChange__String_String_ListOf_bindingsMapOf_String_to_String,
               accountId, id, media) != 0;
}

void CallController::attachLocalVideo(const QString& accountId, const QString& callId, bool attach) {
    PARLOKIT_CALL(parlokit_bindings_CallController_attachLocalVideo__String_String_Boolean, accountId, callId,
                  attach);
}

bool CallController::switchInput(const QString& accountId, const QString& id, const QString& resource) {
    return PARLOKIT_CALL(parlokit_bindings_CallController_switchInput__String_String_String, accountId, id,
                         resource) != 0;
}

void CallController::controlRTPReceiver(const QString& accountId, const QString& callId, const QString& label,
                                        bool play) {
    PARLOKIT_CALL(parlokit_bindings_CallController_controlRTPReceiver__String_String_String_Boolean,
                  accountId, callId, label, play);
}

// The five texts share one type and are told apart by position alone: account, conference, a, b,
// then stream. A changed order would still compile.
void CallController::setActiveStream(const QString& accountId, const QString& confId, const QString& a,
                                     const QString& b, const QString& streamId, bool active) {
    PARLOKIT_CALL(
        parlokit_bindings_CallController_setActiveStream__String_String_String_String_String_Boolean,
        accountId, confId, a, b, streamId, active);
}

// The layout is an unsigned 32-bit number, matching UInt in the symbol; a caller's -1 would arrive
// as 4294967295.
void CallController::setConferenceLayout(const QString& accountId, const QString& confId, uint32_t layout) {
    PARLOKIT_CALL(parlokit_bindings_CallController_setConferenceLayout__String_String_UInt, accountId, confId,
                  layout);
}

// The ids form two pairs, account and call, then account and conference, so the two sides can be
// named under different accounts.
bool CallController::addParticipant(const QString& accountId, const QString& callId,
                                    const QString& accountId2, const QString& confId) {
    return PARLOKIT_CALL(parlokit_bindings_CallController_addParticipant__String_String_String_String,
                         accountId, callId, accountId2, confId) != 0;
}

// Here both pairs name calls. The flags follow in the symbol's order, attached before audioOnly;
// both are bool, so exchanging them would still compile.
bool CallController::joinParticipant(const QString& accountId, const QString& callId,
                                     const QString& accountId2, const QString& callId2, bool attached,
                                     bool audioOnly) {
    return PARLOKIT_CALL(
               parlokit_bindings_CallController_joinParticipant__String_String_String_String_Boolean_Boolean,
               accountId, callId, accountId2, callId2, attached, audioOnly) != 0;
}

bool CallController::transfer(const QString& accountId, const QString& callId, const QString& target) {
    return PARLOKIT_CALL(parlokit_bindings_CallController_transfer__String_String_String, accountId, callId,
                         target) != 0;
}

// Has neither an account nor a call id, so the caller cannot pick a call from here.
void CallController::playDTMF(const QString& keys) {
    PARLOKIT_CALL(parlokit_bindings_CallController_playDTMF__String, keys);
}

} // namespace parlokit
