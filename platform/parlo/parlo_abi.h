/* C interface of the SIP engine binding library (libparlo_bindings).
 *
 * Every entry point and every listener callback is listed exactly once, in the
 * X-macro lists below. The engine defines the functions against these
 * declarations and the application's binding resolves them by name with dlsym
 * into the typedefs, so the two sides cannot disagree on a signature.
 *
 *   PARLO_ENTRY_POINTS(X)       X(result, name, (parameters))
 *   PARLO_<IFACE>_SLOTS(X)      X(IFACE, slot number, method, (parameters))
 *
 * Handles are opaque pointers of distinct types. A handle returned by the engine
 * belongs to the caller and is released with its kind's release entry; handles
 * passed to a listener callback belong to the callback. The engine copies what
 * it keeps. Flags are uint8_t, nonzero meaning true.
 */
#ifndef PARLO_ABI_H
#define PARLO_ABI_H

#include <stdint.h>

#ifdef __cplusplus
/* C linkage keeps the plain function name in the symbol table, and the lookup by name depends on
   that; with C++ mangling dlsym would not find the entry. It also allows only one function per
   name, so two entries that share a name but differ in parameters would clash. A C compiler does
   not accept the extern "C" syntax, hence the empty definition in the other branch. The macro
   prefixes single declarations, so no braces have to be opened and closed around the list. */
#define PARLO_EXTERN_C extern "C"
#else
#define PARLO_EXTERN_C
#endif
/* Default visibility puts the function in the library's dynamic symbol table even when the library
   is built with hidden visibility; without it dlsym would return null for the name. The attribute
   is GCC and Clang syntax. PARLO_DECLARE_ENTRY puts this macro before each declaration, and a
   definition that sees the declaration takes over its linkage and visibility, so the defining
   source need not repeat either one. */
#define PARLO_EXPORT PARLO_EXTERN_C __attribute__((visibility("default")))

/* This struct and the ones below are declared but not defined here, so code that includes this
   header can hold and pass the pointers but cannot look inside or take a size. Because each tag is
   a different type, C++ rejects one kind of handle where another is expected. Argument readers
   such as NativeValues::readText also check the kind at run time, which covers pointers that were
   cast. A text is made from UTF-8 by parlokit_std_string_create_handle and read by
   parlokit_std_string_get_value. */
typedef struct parlo_string parlo_string;
/* A text that may be absent, made from a parlo_string by parlokit_String_create_handle_nullable.
   The wrapper and the text inside it are two handles with two release entries:
   parlokit_String_release_handle_nullable for this one and parlokit_std_string_release_handle for
   the text. The entry list has no getter for it, so the application can create it, pass it and
   release it but not read it back. Its one use as an operation's argument is assetDir of
   parlokit_bindings_Client_startLibrary__String_String_. */
typedef struct parlo_optional_string parlo_optional_string;
/* One iterator type serves every container kind, so the compiler cannot tell a list's iterator
   from a map's: the KIND in the called name must match the container the iterator came from. A
   loop calls iterator, then is_valid before each read, then the get entry and iterator_increment,
   and last iterator_release_handle. is_valid also takes the container, so the container must
   outlive the loop. It returns int8_t, unlike the uint8_t flags elsewhere, so use its generated
   typedef. */
typedef struct parlo_iterator parlo_iterator;
/* Declared with PARLO_LIST_READ only, so the application can walk and release such a list but has
   no entry to create or fill one. It carries account ids, call ids, renderer ids and device names.
   iterator_get returns a text handle that the caller owns, separate from the list. Reading a list
   of three texts to the end therefore means five releases: three texts, the iterator and the list. */
typedef struct parlo_ListOf_String parlo_ListOf_String;
/* Has both the read and the build entries, because codec ids travel both ways: getCodecList
   returns such a list and setActiveCodecList takes one. The application builds it with
   create_handle and one insert per id. insert takes no position and there is no remove entry, so a
   changed selection is made as a new list. Elements are plain uint32_t numbers, so reading leaves
   nothing to release per element, only the iterator and the list. */
typedef struct parlo_ListOf_UInt parlo_ListOf_UInt;
/* Signed numbers, read only, returned by getCurrentAudioDevicesIndex. The elements have the same
   int32_t type as the index that setAudioInputDevice__Int and its output and ringtone counterparts
   take. The element width equals that of ListOf_UInt, yet the two are separate types with separate
   entries: a ListOf_Int must be walked and released through the parlokit_bindings_ListOf_Int
   names. In C++ a mix-up fails to compile unless the pointer was cast. */
typedef struct parlo_ListOf_Int parlo_ListOf_Int;
/* Also spelled PARLO_STRING_MAP in the entry list. It carries account, call, conference and codec
   details, message bodies and video settings, so numbers and flags in it travel as text. Each step
   of an iteration can return two owned handles, one from get_key and one from get_value. Reading a
   map of two entries completely means six releases: four texts, the iterator and the map. The
   application builds its own with create_handle and put, which takes text handles for both key and
   value. */
typedef struct parlo_MapOf_String_to_String parlo_MapOf_String_to_String;
/* Also spelled PARLO_MEDIA_LIST, though the callbacks use the same type for conference
   participants and active calls. iterator_get returns a map handle that needs its own iterator, so
   reading is a loop within a loop. A list holding one map of two entries takes eight releases:
   four texts, the inner iterator, the map, the outer iterator and the list. To build one, fill
   each map before inserting it, since the engine copies what it keeps. */
typedef struct parlo_ListOf_bindingsMapOf_String_to_String parlo_ListOf_bindingsMapOf_String_to_String;
/* Appears in one place outside its own read entries: the report of onRtcpReportReceived, slot 18
   of the call listener. It therefore reaches the application as a callback argument, and the
   callback has to release it. Keys are text handles while values are plain int32_t, so a report of
   two entries takes four releases: two keys, the iterator and the map. It has no build entries. */
typedef struct parlo_MapOf_String_to_Int parlo_MapOf_String_to_Int;
/* No operation returns this map directly. It is obtained from get_value while walking the
   three-level map declared next, and each one so obtained is a handle of its own to release. The
   text after parlo_ must stay identical to the KIND given to PARLO_MAP_READ, because the macro
   pastes it into both the pointer type and the function names; renaming one without the other
   breaks the build. */
typedef struct parlo_MapOf_String_to_bindingsListOf_String parlo_MapOf_String_to_bindingsListOf_String;
/* The result of getCapabilities for a video device: a map of maps of text lists, walked with three
   nested loops. With one outer key, one inner key and a list of two texts, a full read takes ten
   releases: the outer map, its iterator and key; the inner map, its iterator and key; the list,
   its iterator and its two texts. An early return from an inner loop must also release what the
   outer loops hold. */
typedef struct parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String
    parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String;
/* Obtained from parlokit_bindings_Client_make, which must come first because the other Client
   entries take the result as their first argument, followed by the queue id. The call,
   configuration, presence and video controller entries take the queue id alone and need no client
   pointer. The list has no release_handle entry for this type; register_finalizer and
   parlokit_cache_vm_handle each take it together with a queue id and an application object. exit
   is a separate call with an int32_t result. */
typedef struct parlo_Client parlo_Client;
/* Returned by getRendererConf for one renderer id. The three field getters take just this handle,
   without client or queue id, and return plain int32_t numbers, so the caller can read width,
   height and fps and then release the handle. There are no setters: a size is changed through
   updateRendererDims. That entry and the getters use int32_t, whereas addRenderer takes uint32_t,
   so a size passed from one to the other changes signedness. */
typedef struct parlo_RendererConfiguration parlo_RendererConfiguration;
/* The proxy for call events. Its create_proxy entry takes token, queue id and object followed by
   one function pointer for each of the slots 0 to 25, which makes 29 arguments. They are matched
   by position: transferFailed and transferSucceeded have identical signatures, so swapping them
   compiles and delivers each event to the other's handler. Adding a slot changes the signature of
   create_proxy, so the library and the application's binding must be built from the same list. */
typedef struct parlo_CallNotifier parlo_CallNotifier;
/* The proxy for account, message, audio and device events, with slots 0 to 16 and so 20 arguments
   to its create_proxy. Here too some neighbours share a signature, such as accountsChanged with
   historyChanged and hardwareDecodingChanged with hardwareEncodingChanged, and only their position
   tells them apart. It is released through its own
   parlokit_bindings_ConfigurationNotifier_release_handle, not through the entry of another
   listener type. */
typedef struct parlo_ConfigurationNotifier parlo_ConfigurationNotifier;
/* The proxy for presence events, with three slots and so six arguments to create_proxy. It is the
   third listener of loadSignals, which takes call, configuration, presence and video in that
   order, the same order as the values 0 to 3 of ListenerKind. As the four pointer types differ,
   C++ rejects two listeners given in the wrong order. */
typedef struct parlo_PresenceNotifier parlo_PresenceNotifier;
/* The proxy for camera and decoder events, with slots 0 to 4 and so eight arguments to
   create_proxy. It only reports events: renderers are added, resized and removed through the
   Client entries, and devices are queried and configured through the VideoController entries.
   Those calls do not take this proxy, so it is needed just for loadSignals and for its own
   release. */
typedef struct parlo_VideoNotifier parlo_VideoNotifier;

/* Frame road of the video-texture plug-in. The engine calls `fn` from its own
 * thread for every frame of the renderer: `data` holds `height` rows of `width`
 * BGRA pixels, valid during the call. `fn` returns nonzero when it took the
 * frame. The engine calls `release(context)` once, when it drops the callback. */
typedef uint8_t (*parlo_frame_fn)(void* context, const uint8_t* data, int64_t timestamp, int32_t width,
                                  int32_t height);
/* Receives the same context pointer that was given to set_renderer_frame_callback. Whatever it
   points at must stay alive until this call: frames arrive on the engine's thread, so freeing it
   earlier could leave a running parlo_frame_fn with a dangling pointer.
   reset_renderer_frame_callback has no release parameter, so the function given at registration is
   the one that counts. An application that frees the context here must not free it again after the
   reset. */
typedef void (*parlo_release_fn)(void* context);

/* ---- listener slots: the slot number is the position in create_proxy ---- */

#define PARLO_CallNotifier_SLOTS(X)                                                                          \
    X(CallNotifier, 0, callStateChanged,                                                                     \
      (void* listener, parlo_string* accountId, parlo_string* callId, parlo_string* state, int32_t code))    \
    X(CallNotifier, 1, transferFailed, (void* listener))                                                     \
    X(CallNotifier, 2, transferSucceeded, (void* listener))                                                  \
    X(CallNotifier, 3, recordPlaybackStopped, (void* listener, parlo_string* path))                          \
    X(CallNotifier, 4, videoSenderNatResolved, (void* listener, parlo_string* callId))                       \
    X(CallNotifier, 5, voiceMailNotify,                                                                      \
      (void* listener, parlo_string* accountId, int32_t newCount, int32_t oldCount, int32_t urgentCount))    \
    X(CallNotifier, 6, incomingMessage,                                                                      \
      (void* listener, parlo_string* accountId, parlo_string* callId, parlo_string* from,                    \
       parlo_MapOf_String_to_String* body))                                                                  \
    X(CallNotifier, 7, incomingCall,                                                                         \
      (void* listener, parlo_string* accountId, parlo_string* callId, parlo_string* from))                   \
    X(CallNotifier, 8, incomingCallWithMedia,                                                                \
      (void* listener, parlo_string* accountId, parlo_string* callId, parlo_string* peerUri,                 \
       parlo_ListOf_bindingsMapOf_String_to_String* media))                                                  \
    X(CallNotifier, 9, mediaChangeRequested,                                                                 \
      (void* listener, parlo_string* accountId, parlo_string* callId,                                        \
       parlo_ListOf_bindingsMapOf_String_to_String* media))                                                  \
    X(CallNotifier, 10, recordPlaybackFilepath, (void* listener, parlo_string* id, parlo_string* path))      \
    X(CallNotifier, 11, conferenceCreated, (void* listener, parlo_string* accountId, parlo_string* confId))  \
    X(CallNotifier, 12, conferenceChanged,                                                                   \
      (void* listener, parlo_string* accountId, parlo_string* confId, parlo_string* state))                  \
    X(CallNotifier, 13, conferenceRemoved, (void* listener, parlo_string* accountId, parlo_string* confId))  \
    X(CallNotifier, 14, updatePlaybackScale,                                                                 \
      (void* listener, parlo_string* path, int32_t position, int32_t size))                                  \
    X(CallNotifier, 15, newCall,                                                                             \
      (void* listener, parlo_string* accountId, parlo_string* callId, parlo_string* to))                     \
    X(CallNotifier, 16, recordingStateChanged, (void* listener, parlo_string* callId, int32_t state))        \
    X(CallNotifier, 17, recordStateChange, (void* listener, parlo_string* callId, int32_t state))            \
    X(CallNotifier, 18, onRtcpReportReceived,                                                                \
      (void* listener, parlo_string* callId, parlo_MapOf_String_to_Int* report))                             \
    X(CallNotifier, 19, onConferenceInfosUpdated,                                                            \
      (void* listener, parlo_string* confId, parlo_ListOf_bindingsMapOf_String_to_String* participants))     \
    X(CallNotifier, 20, peerHold, (void* listener, parlo_string* callId, uint8_t held))                      \
    X(CallNotifier, 21, audioMuted, (void* listener, parlo_string* callId, uint8_t muted))                   \
    X(CallNotifier, 22, videoMuted, (void* listener, parlo_string* callId, uint8_t muted))                   \
    X(CallNotifier, 23, connectionUpdate, (void* listener, parlo_string* id, int32_t state))                 \
    X(CallNotifier, 24, remoteRecordingChanged,                                                              \
      (void* listener, parlo_string* callId, parlo_string* peer, uint8_t recording))                         \
    X(CallNotifier, 25, mediaNegotiationStatus,                                                              \
      (void* listener, parlo_string* id, parlo_string* status,                                               \
       parlo_ListOf_bindingsMapOf_String_to_String* media))

/* Each X call passes its parameter list in parentheses, so the commas inside stay within one macro
   argument and PARAMS can be placed directly after a function name. Number types have to match
   exactly: volumeChanged passes a double and audioMeter a float, and a handler called through a
   pointer declared with the other type would read a wrong value. A handler releases each handle it
   is given; for registrationStateChanged that is three texts, while code is a plain number. */
#define PARLO_ConfigurationNotifier_SLOTS(X)                                                                 \
    X(ConfigurationNotifier, 0, volumeChanged, (void* listener, parlo_string* device, double level))         \
    X(ConfigurationNotifier, 1, accountsChanged, (void* listener))                                           \
    X(ConfigurationNotifier, 2, historyChanged, (void* listener))                                            \
    X(ConfigurationNotifier, 3, accountDetailsChanged,                                                       \
      (void* listener, parlo_string* accountId, parlo_MapOf_String_to_String* details))                      \
    X(ConfigurationNotifier, 4, registrationStateChanged,                                                    \
      (void* listener, parlo_string* accountId, parlo_string* state, int32_t code, parlo_string* detail))    \
    X(ConfigurationNotifier, 5, volatileAccountDetailsChanged,                                               \
      (void* listener, parlo_string* accountId, parlo_MapOf_String_to_String* details))                      \
    X(ConfigurationNotifier, 6, incomingAccountMessage,                                                      \
      (void* listener, parlo_string* accountId, parlo_string* peerUri, parlo_string* messageId,              \
       parlo_MapOf_String_to_String* body))                                                                  \
    X(ConfigurationNotifier, 7, accountMessageStatusChanged,                                                 \
      (void* listener, parlo_string* accountId, parlo_string* conversationId, parlo_string* messageId,       \
       parlo_string* peer, int32_t status))                                                                  \
    X(ConfigurationNotifier, 8, activeCallsChanged,                                                          \
      (void* listener, parlo_string* accountId, parlo_string* confId,                                        \
       parlo_ListOf_bindingsMapOf_String_to_String* calls))                                                  \
    X(ConfigurationNotifier, 9, getHardwareAudioFormat, (void* listener, void** out))                        \
    X(ConfigurationNotifier, 10, getAppDataPath,                                                             \
      (void* listener, parlo_string* name, parlo_ListOf_String* paths))                                      \
    X(ConfigurationNotifier, 11, getDeviceName, (void* listener, parlo_ListOf_String* names))                \
    X(ConfigurationNotifier, 12, hardwareDecodingChanged, (void* listener, uint8_t enabled))                 \
    X(ConfigurationNotifier, 13, hardwareEncodingChanged, (void* listener, uint8_t enabled))                 \
    X(ConfigurationNotifier, 14, audioMeter, (void* listener, parlo_string* id, float level))                \
    X(ConfigurationNotifier, 15, messageSend, (void* listener, parlo_string* message))                       \
    X(ConfigurationNotifier, 16, mediaParametersChanged, (void* listener, parlo_string* accountId))

/* The engine receives these callbacks by position, and dlsym finds create_proxy by name alone
   without checking its parameters. Inserting a slot in the middle therefore shifts every later
   one, and a library and binding built from different lists would still load but call the wrong
   functions. serverError and newBuddyNotification each hand over three texts to release and
   subscriptionStateChanged two; status and state are plain numbers. */
#define PARLO_PresenceNotifier_SLOTS(X)                                                                      \
    X(PresenceNotifier, 0, serverError,                                                                      \
      (void* listener, parlo_string* accountId, parlo_string* error, parlo_string* message))                 \
    X(PresenceNotifier, 1, newBuddyNotification,                                                             \
      (void* listener, parlo_string* accountId, parlo_string* buddyUri, int32_t status, parlo_string* note)) \
    X(PresenceNotifier, 2, subscriptionStateChanged,                                                         \
      (void* listener, parlo_string* accountId, parlo_string* buddyUri, int32_t state))

/* startCapture, stopCapture and deviceAdded all take the listener and one text, so their three
   callback types are the same type under different names and the compiler cannot notice if two are
   exchanged. decodingStarted and decodingStopped do differ, since only the first carries width and
   height. Both hand over two texts, rendererId and shmPath, and both of these have to be released. */
#define PARLO_VideoNotifier_SLOTS(X)                                                                         \
    X(VideoNotifier, 0, startCapture, (void* listener, parlo_string* device))                                \
    X(VideoNotifier, 1, stopCapture, (void* listener, parlo_string* device))                                 \
    X(VideoNotifier, 2, decodingStarted,                                                                     \
      (void* listener, parlo_string* rendererId, parlo_string* shmPath, int32_t width, int32_t height,       \
       uint8_t isMixer))                                                                                     \
    X(VideoNotifier, 3, decodingStopped,                                                                     \
      (void* listener, parlo_string* rendererId, parlo_string* shmPath, uint8_t isMixer))                    \
    X(VideoNotifier, 4, deviceAdded, (void* listener, parlo_string* device))

/* One callback type per slot: parlo_<IFACE>_<method>_fn. */
#define PARLO_SLOT_TYPEDEF(IFACE, N, NAME, PARAMS) typedef uint8_t(*parlo_##IFACE##_##NAME##_fn) PARAMS;
/* Turns each slot into a function pointer type; slot 4 of the video list becomes
   parlo_VideoNotifier_deviceAdded_fn, taking the listener and a parlo_string and returning
   uint8_t. The macro ends in a semicolon, so the four lists can follow one another without
   separators. This must stand before the entry points are expanded, because the create_proxy
   parameters name these types. A callback kept as the untyped AnyFn of ListenerRecord has to be
   cast back to its exact slot type before it is called. */
PARLO_CallNotifier_SLOTS(PARLO_SLOT_TYPEDEF) PARLO_ConfigurationNotifier_SLOTS(PARLO_SLOT_TYPEDEF)
    PARLO_PresenceNotifier_SLOTS(PARLO_SLOT_TYPEDEF) PARLO_VideoNotifier_SLOTS(PARLO_SLOT_TYPEDEF)

/* Parameter list of a create_proxy entry: one callback per slot, in slot order. */
#define PARLO_SLOT_PARAM(IFACE, N, NAME, PARAMS) , parlo_##IFACE##_##NAME##_fn NAME

/* ---- container families ---- */

#define PARLO_CONTAINER_READ(X, KIND)                                                                        \
    X(parlo_iterator*, parlokit_bindings_##KIND##_iterator, (parlo_##KIND * container))                      \
    X(int8_t, parlokit_bindings_##KIND##_iterator_is_valid, (parlo_##KIND * container, parlo_iterator * it)) \
    X(void, parlokit_bindings_##KIND##_iterator_increment, (parlo_iterator * it))                            \
    X(void, parlokit_bindings_##KIND##_iterator_release_handle, (parlo_iterator * it))                       \
    X(void, parlokit_bindings_##KIND##_release_handle, (parlo_##KIND * container))

#define PARLO_LIST_READ(X, KIND, ELEM)                                                                       \
    PARLO_CONTAINER_READ(X, KIND)                                                                            \
    X(ELEM, parlokit_bindings_##KIND##_iterator_get, (parlo_iterator * it))

#define PARLO_MAP_READ(X, KIND, VALUE)                                                                       \
    PARLO_CONTAINER_READ(X, KIND)                                                                            \
    X(parlo_string*, parlokit_bindings_##KIND##_iterator_get_key, (parlo_iterator * it))                     \
    X(VALUE, parlokit_bindings_##KIND##_iterator_get_value, (parlo_iterator * it))

#define PARLO_LIST_BUILD(X, KIND, ELEM)                                                                      \
    X(parlo_##KIND*, parlokit_bindings_##KIND##_create_handle, (void))                                       \
    X(void, parlokit_bindings_##KIND##_insert, (parlo_##KIND * container, ELEM element))

#define PARLO_MAP_BUILD(X, KIND, VALUE)                                                                      \
    X(parlo_##KIND*, parlokit_bindings_##KIND##_create_handle, (void))                                       \
    X(void, parlokit_bindings_##KIND##_put, (parlo_##KIND * container, parlo_string * key, VALUE value))

#define PARLO_MEDIA_LIST parlo_ListOf_bindingsMapOf_String_to_String*
#define PARLO_STRING_MAP parlo_MapOf_String_to_String*

/* ---- every entry point of libparlo_bindings ---- */

#define PARLO_ENTRY_POINTS(X)                                                                                   \
    /* runtime and event pump */                                                                                \
    X(int32_t, parlokit_vm_dl_initialize, (void* interopData))                                                  \
    X(int32_t, parlokit_library_callbacks_queue_init, (uint8_t flag))                                           \
    X(uint8_t, parlokit_library_wait_for_callbacks, (int32_t queueId))                                          \
    X(void, parlokit_library_execute_callbacks, (int32_t queueId))                                              \
    X(void, parlokit_cache_vm_handle, (parlo_Client * client, int32_t queueId, void* object))                   \
    /* texts */                                                                                                 \
    X(parlo_string*, parlokit_std_string_create_handle, (const char* utf8))                                     \
    X(const char*, parlokit_std_string_get_value, (parlo_string * text))                                        \
    X(void, parlokit_std_string_release_handle, (parlo_string * text))                                          \
    X(parlo_optional_string*, parlokit_String_create_handle_nullable, (parlo_string * text))                    \
    X(void, parlokit_String_release_handle_nullable, (parlo_optional_string * text))                            \
    /* containers */                                                                                            \
    PARLO_LIST_READ(X, ListOf_String, parlo_string*)                                                            \
    PARLO_LIST_READ(X, ListOf_UInt, uint32_t)                                                                   \
    PARLO_LIST_BUILD(X, ListOf_UInt, uint32_t)                                                                  \
    PARLO_LIST_READ(X, ListOf_Int, int32_t)                                                                     \
    PARLO_MAP_READ(X, MapOf_String_to_String, parlo_string*)                                                    \
    PARLO_MAP_BUILD(X, MapOf_String_to_String, parlo_string*)                                                   \
    PARLO_LIST_READ(X, ListOf_bindingsMapOf_String_to_String, PARLO_STRING_MAP)                                 \
    PARLO_LIST_BUILD(X, ListOf_bindingsMapOf_String_to_String, PARLO_STRING_MAP)                                \
    PARLO_MAP_READ(X, MapOf_String_to_Int, int32_t)                                                             \
    PARLO_MAP_READ(X, MapOf_String_to_bindingsListOf_String, parlo_ListOf_String*)                              \
    PARLO_MAP_READ(X, MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String,                            \
                   parlo_MapOf_String_to_bindingsListOf_String*)                                                \
    /* engine object */                                                                                         \
    X(parlo_Client*, parlokit_bindings_Client_make, (int32_t queueId))                                          \
    X(void, parlokit_bindings_Client_register_finalizer,                                                        \
      (parlo_Client * client, int32_t queueId, void* object))                                                   \
    X(uint8_t, parlokit_bindings_Client_initLibrary__Int,                                                       \
      (parlo_Client * client, int32_t queueId, int32_t level))                                                  \
    X(uint8_t, parlokit_bindings_Client_startLibrary__String_String_,                                           \
      (parlo_Client * client, int32_t queueId, parlo_string * configPath, parlo_optional_string * assetDir))    \
    X(void,                                                                                                     \
      parlokit_bindings_Client_loadSignals__CallNotifier_ConfigurationNotifier_PresenceNotifier_VideoNotifier,  \
      (parlo_Client * client, int32_t queueId, parlo_CallNotifier * call,                                       \
       parlo_ConfigurationNotifier * configuration, parlo_PresenceNotifier * presence,                          \
       parlo_VideoNotifier * video))                                                                            \
    X(int32_t, parlokit_bindings_Client_exit, (parlo_Client * client, int32_t queueId))                         \
    X(parlo_ListOf_String*, parlokit_bindings_Client_renderers_get,                                             \
      (parlo_Client * client, int32_t queueId))                                                                 \
    X(uint8_t, parlokit_bindings_Client_addRenderer__String_UInt_UInt,                                          \
      (parlo_Client * client, int32_t queueId, parlo_string * id, uint32_t width, uint32_t height))             \
    X(void, parlokit_bindings_Client_updateRendererDims__String_Int_Int,                                        \
      (parlo_Client * client, int32_t queueId, parlo_string * id, int32_t width, int32_t height))               \
    X(void, parlokit_bindings_Client_removeRenderer__String,                                                    \
      (parlo_Client * client, int32_t queueId, parlo_string * id))                                              \
    X(parlo_RendererConfiguration*, parlokit_bindings_Client_getRendererConf__String,                           \
      (parlo_Client * client, int32_t queueId, parlo_string * id))                                              \
    X(int32_t, parlokit_bindings_RendererConfiguration_get_field_width,                                         \
      (parlo_RendererConfiguration * conf))                                                                     \
    X(int32_t, parlokit_bindings_RendererConfiguration_get_field_height,                                        \
      (parlo_RendererConfiguration * conf))                                                                     \
    X(int32_t, parlokit_bindings_RendererConfiguration_get_field_fps, (parlo_RendererConfiguration * conf))     \
    X(void, parlokit_bindings_RendererConfiguration_release_handle, (parlo_RendererConfiguration * conf))       \
    /* listener proxies */                                                                                      \
    X(parlo_CallNotifier*, parlokit_bindings_CallNotifier_create_proxy,                                         \
      (uint64_t token, int32_t queueId, void* object PARLO_CallNotifier_SLOTS(PARLO_SLOT_PARAM)))               \
    X(void, parlokit_bindings_CallNotifier_release_handle, (parlo_CallNotifier * proxy))                        \
    X(parlo_ConfigurationNotifier*, parlokit_bindings_ConfigurationNotifier_create_proxy,                       \
      (uint64_t token, int32_t queueId, void* object PARLO_ConfigurationNotifier_SLOTS(PARLO_SLOT_PARAM)))      \
    X(void, parlokit_bindings_ConfigurationNotifier_release_handle, (parlo_ConfigurationNotifier * proxy))      \
    X(parlo_PresenceNotifier*, parlokit_bindings_PresenceNotifier_create_proxy,                                 \
      (uint64_t token, int32_t queueId, void* object PARLO_PresenceNotifier_SLOTS(PARLO_SLOT_PARAM)))           \
    X(void, parlokit_bindings_PresenceNotifier_release_handle, (parlo_PresenceNotifier * proxy))                \
    X(parlo_VideoNotifier*, parlokit_bindings_VideoNotifier_create_proxy,                                       \
      (uint64_t token, int32_t queueId, void* object PARLO_VideoNotifier_SLOTS(PARLO_SLOT_PARAM)))              \
    X(void, parlokit_bindings_VideoNotifier_release_handle, (parlo_VideoNotifier * proxy))                      \
    /* calls */                                                                                                 \
    X(PARLO_STRING_MAP, parlokit_bindings_CallController_getCallDetails__String_String,                         \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId))                                       \
    X(parlo_ListOf_String*, parlokit_bindings_CallController_getCallList__String,                               \
      (int32_t queueId, parlo_string * accountId))                                                              \
    X(parlo_ListOf_String*, parlokit_bindings_CallController_getConferenceList__String,                         \
      (int32_t queueId, parlo_string * accountId))                                                              \
    X(PARLO_STRING_MAP, parlokit_bindings_CallController_getConferenceDetails__String_String,                   \
      (int32_t queueId, parlo_string * accountId, parlo_string * confId))                                       \
    X(parlo_string*,                                                                                            \
      parlokit_bindings_CallController_placeCallWithMedia__String_String_ListOf_bindingsMapOf_String_to_String, \
      (int32_t queueId, parlo_string * accountId, parlo_string * uri, PARLO_MEDIA_LIST media))                  \
    X(uint8_t,                                                                                                  \
      parlokit_bindings_CallController_acceptWithMedia__String_String_ListOf_bindingsMapOf_String_to_String,    \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId, PARLO_MEDIA_LIST media))               \
    X(PARLO_MEDIA_LIST, parlokit_bindings_CallController_currentMediaList__String_String,                       \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId))                                       \
    X(uint8_t, parlokit_bindings_CallController_hangUp__String_String,                                          \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId))                                       \
    X(uint8_t, parlokit_bindings_CallController_hold__String_String,                                            \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId))                                       \
    X(uint8_t, parlokit_bindings_CallController_unhold__String_String,                                          \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId))                                       \
    X(uint8_t, parlokit_bindings_CallController_holdConference__String_String,                                  \
      (int32_t queueId, parlo_string * accountId, parlo_string * confId))                                       \
    X(uint8_t, parlokit_bindings_CallController_unholdConference__String_String,                                \
      (int32_t queueId, parlo_string * accountId, parlo_string * confId))                                       \
    X(uint8_t, parlokit_bindings_CallController_toggleRecording__String_String,                                 \
      (int32_t queueId, parlo_string * accountId, parlo_string * id))                                           \
    X(uint8_t,                                                                                                  \
      parlokit_bindings_CallController_requestMediaChange__String_String_ListOf_bindingsMapOf_String_to_String, \
      (int32_t queueId, parlo_string * accountId, parlo_string * id, PARLO_MEDIA_LIST media))                   \
    X(void, parlokit_bindings_CallController_attachLocalVideo__String_String_Boolean,                           \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId, uint8_t attach))                       \
    X(uint8_t, parlokit_bindings_CallController_switchInput__String_String_String,                              \
      (int32_t queueId, parlo_string * accountId, parlo_string * id, parlo_string * resource))                  \
    X(void, parlokit_bindings_CallController_controlRTPReceiver__String_String_String_Boolean,                  \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId, parlo_string * label,                  \
       uint8_t play))                                                                                           \
    X(void, parlokit_bindings_CallController_setActiveStream__String_String_String_String_String_Boolean,       \
      (int32_t queueId, parlo_string * accountId, parlo_string * confId, parlo_string * a, parlo_string * b,    \
       parlo_string * streamId, uint8_t active))                                                                \
    X(void, parlokit_bindings_CallController_setConferenceLayout__String_String_UInt,                           \
      (int32_t queueId, parlo_string * accountId, parlo_string * confId, uint32_t layout))                      \
    X(uint8_t, parlokit_bindings_CallController_addParticipant__String_String_String_String,                    \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId, parlo_string * accountId2,             \
       parlo_string * confId))                                                                                  \
    X(uint8_t,                                                                                                  \
      parlokit_bindings_CallController_joinParticipant__String_String_String_String_Boolean_Boolean,            \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId, parlo_string * accountId2,             \
       parlo_string * callId2, uint8_t attached, uint8_t audioOnly))                                            \
    X(uint8_t, parlokit_bindings_CallController_transfer__String_String_String,                                 \
      (int32_t queueId, parlo_string * accountId, parlo_string * callId, parlo_string * target))                \
    X(void, parlokit_bindings_CallController_playDTMF__String, (int32_t queueId, parlo_string * keys))          \
    /* configuration */                                                                                         \
    X(PARLO_STRING_MAP, parlokit_bindings_ConfigurationController_getAccountTemplate__String,                   \
      (int32_t queueId, parlo_string * accountType))                                                            \
    X(parlo_string*, parlokit_bindings_ConfigurationController_addAccount__MapOf_String_to_String_String,       \
      (int32_t queueId, PARLO_STRING_MAP details, parlo_string * accountId))                                    \
    X(void, parlokit_bindings_ConfigurationController_removeAccount__String,                                    \
      (int32_t queueId, parlo_string * accountId))                                                              \
    X(parlo_ListOf_String*, parlokit_bindings_ConfigurationController_getAccountList, (int32_t queueId))        \
    X(PARLO_STRING_MAP, parlokit_bindings_ConfigurationController_getAccountDetails__String,                    \
      (int32_t queueId, parlo_string * accountId))                                                              \
    X(void, parlokit_bindings_ConfigurationController_setAccountActive__String_Boolean,                         \
      (int32_t queueId, parlo_string * accountId, uint8_t active))                                              \
    X(void, parlokit_bindings_ConfigurationController_sendRegister__String_Boolean,                             \
      (int32_t queueId, parlo_string * accountId, uint8_t enable))                                              \
    X(parlo_string*, parlokit_bindings_ConfigurationController_applicationProxy, (int32_t queueId))             \
    X(parlo_ListOf_UInt*, parlokit_bindings_ConfigurationController_getCodecList, (int32_t queueId))            \
    X(PARLO_STRING_MAP, parlokit_bindings_ConfigurationController_getCodecDetails__String_UInt,                 \
      (int32_t queueId, parlo_string * accountId, uint32_t codecId))                                            \
    X(void, parlokit_bindings_ConfigurationController_setActiveCodecList__String_ListOf_UInt,                   \
      (int32_t queueId, parlo_string * accountId, parlo_ListOf_UInt * codecIds))                                \
    X(parlo_ListOf_String*, parlokit_bindings_ConfigurationController_getAudioInputDeviceList,                  \
      (int32_t queueId))                                                                                        \
    X(parlo_ListOf_String*, parlokit_bindings_ConfigurationController_getAudioOutputDeviceList,                 \
      (int32_t queueId))                                                                                        \
    X(int32_t, parlokit_bindings_ConfigurationController_getAudioInputDeviceIndex__String,                      \
      (int32_t queueId, parlo_string * device))                                                                 \
    X(int32_t, parlokit_bindings_ConfigurationController_getAudioOutputDeviceIndex__String,                     \
      (int32_t queueId, parlo_string * device))                                                                 \
    X(void, parlokit_bindings_ConfigurationController_setAudioInputDevice__Int,                                 \
      (int32_t queueId, int32_t index))                                                                         \
    X(void, parlokit_bindings_ConfigurationController_setAudioOutputDevice__Int,                                \
      (int32_t queueId, int32_t index))                                                                         \
    X(void, parlokit_bindings_ConfigurationController_setAudioRingtoneDevice__Int,                              \
      (int32_t queueId, int32_t index))                                                                         \
    X(parlo_ListOf_Int*, parlokit_bindings_ConfigurationController_getCurrentAudioDevicesIndex,                 \
      (int32_t queueId))                                                                                        \
    X(void, parlokit_bindings_ConfigurationController_setVolume__String_Double,                                 \
      (int32_t queueId, parlo_string * device, double level))                                                   \
    X(parlo_string*, parlokit_bindings_ConfigurationController_getHomePath, (int32_t queueId))                  \
    X(uint64_t,                                                                                                 \
      parlokit_bindings_ConfigurationController_sendTextMessage__String_String_MapOf_String_to_String,          \
      (int32_t queueId, parlo_string * accountId, parlo_string * to, PARLO_STRING_MAP content))                 \
    /* presence */                                                                                              \
    X(void, parlokit_bindings_PresenceController_publish__String_Boolean_String,                                \
      (int32_t queueId, parlo_string * accountId, uint8_t status, parlo_string * note))                         \
    X(void, parlokit_bindings_PresenceController_subscribeBuddy__String_String_Boolean,                         \
      (int32_t queueId, parlo_string * accountId, parlo_string * uri, uint8_t subscribe))                       \
    /* video devices */                                                                                         \
    X(parlo_ListOf_String*, parlokit_bindings_VideoController_getDeviceList, (int32_t queueId))                 \
    X(parlo_string*, parlokit_bindings_VideoController_getDefaultDevice, (int32_t queueId))                     \
    X(void, parlokit_bindings_VideoController_setDefaultDevice__String,                                         \
      (int32_t queueId, parlo_string * device))                                                                 \
    X(parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String*,                                     \
      parlokit_bindings_VideoController_getCapabilities__String, (int32_t queueId, parlo_string * device))      \
    X(PARLO_STRING_MAP, parlokit_bindings_VideoController_getSettings__String,                                  \
      (int32_t queueId, parlo_string * device))                                                                 \
    X(void, parlokit_bindings_VideoController_applySettings__String_MapOf_String_to_String,                     \
      (int32_t queueId, parlo_string * device, PARLO_STRING_MAP settings))                                      \
    /* frames of the video-texture plug-in */                                                                   \
    X(void, set_renderer_frame_callback,                                                                        \
      (parlo_frame_fn fn, void* context, parlo_release_fn release, const char* rendererId))                     \
    X(void, reset_renderer_frame_callback, (const char* rendererId, void* context))                             \
    X(void, free_buffer, (int64_t timestamp, const char* rendererId))

/* Declarations and function-pointer typedefs (<name>_fn) of every entry point. */
#define PARLO_DECLARE_ENTRY(RET, NAME, PARAMS)                                                               \
    PARLO_EXPORT RET NAME PARAMS;                                                                            \
    typedef RET(*NAME##_fn) PARAMS;
        PARLO_ENTRY_POINTS(PARLO_DECLARE_ENTRY)

#endif
