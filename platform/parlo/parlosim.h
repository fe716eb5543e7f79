/* Test control of the engine stand-in (exported by libparlo, reachable through
 * libparlo_bindings). Every function is a shorthand for one JSON command of
 * parlosim_command; the optional control socket speaks the same commands, one
 * JSON object per line. Texts returned by the engine are freed with parlosim_free. */
#ifndef PARLOSIM_H
#define PARLOSIM_H

#include "platform/parlo/parlo_abi.h"

/* One row per control function: return type, name, and the parameter list in its own parentheses,
   which keep its commas from splitting it into several macro arguments. Passing another
   three-parameter macro as X expands the same rows into something else, such as a table of
   function pointers. Rows returning uint8_t give 1 for success and 0 for failure. Rows returning
   void drop the reply, so a caller who needs to know why such a command failed has to send it
   through parlosim_command. */
#define PARLOSIM_ENTRY_POINTS(X)                                                                             \
    X(char*, parlosim_command, (const char* json))                                                           \
    X(void, parlosim_free, (char* text))                                                                     \
    X(void, parlosim_reset, (void))                                                                          \
    X(void, parlosim_set_manual_clock, (uint8_t manual))                                                     \
    X(void, parlosim_advance, (int64_t ms))                                                                  \
    X(char*, parlosim_incoming_call, (const char* from, uint8_t video))                                      \
    X(uint8_t, parlosim_far_end, (const char* callId, const char* action))                                   \
    X(void, parlosim_registration_result, (const char* accountId, const char* state, int32_t code))          \
    X(void, parlosim_incoming_message, (const char* from, const char* contentType, const char* body))        \
    X(void, parlosim_buddy_notification, (const char* uri, int32_t status, const char* note))                \
    X(void, parlosim_subscription_state, (const char* uri, int32_t state))                                   \
    X(void, parlosim_server_error, (const char* error, const char* message))                                 \
    X(uint8_t, parlosim_start_decoding, (const char* rendererId, int32_t width, int32_t height))             \
    X(uint8_t, parlosim_stop_decoding, (const char* rendererId))                                             \
    X(uint8_t, parlosim_push_frame, (const char* rendererId))                                                \
    X(uint8_t, parlosim_emit, (const char* listener, const char* slot, const char* argsJson))                \
    X(void, parlosim_fault, (const char* name, int32_t count))                                               \
    X(char*, parlosim_journal, (void))                                                                       \
    X(char*, parlosim_handle_counts, (void))                                                                 \
    X(char*, parlosim_callback_results, (void))

/* Expands the rows into the declarations that parlosim.cpp defines. A new control function needs a
   row above and a definition there with the same signature; a definition alone would not be
   declared to users of this header. */
PARLOSIM_ENTRY_POINTS(PARLO_DECLARE_ENTRY)

#endif
