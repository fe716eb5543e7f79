/*
 * Drives the engine through its C bindings the way an application would and records each callback
 * that converts properly as an Event with JSON arguments. The constructor writes the scenario to a
 * fresh folder, starts the library and hands it four listener proxies whose functions are
 * generated from the Slot template. Requests made by the methods return at once; their events
 * appear when pumpUntil or pumpFor advances simulated time and runs the queued callbacks. The
 * recorded list is shared between callbacks and tests under a mutex. Native handles need an
 * explicit release, so most functions here pair each one they obtain with its release call.
 */
#include "engine_client.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace parlotest {

namespace {

// Indexed by the listener number, so the order must match the rows of slotNames and the enum
// values further down.
const char* listenerNames[] = {"call", "configuration", "presence", "video"};

#define PARLOTEST_NAME(IFACE, N, NAME, PARAMS) #NAME,
// Each SLOTS macro applies the given macro to every slot of its interface, here to make a row of
// names. record() looks a name up by the slot's number N, so the slots have to be listed in order
// of N from 0.
const std::vector<std::vector<std::string>> slotNames = {{PARLO_CallNotifier_SLOTS(PARLOTEST_NAME)},
                                                         {PARLO_ConfigurationNotifier_SLOTS(PARLOTEST_NAME)},
                                                         {PARLO_PresenceNotifier_SLOTS(PARLOTEST_NAME)},
                                                         {PARLO_VideoNotifier_SLOTS(PARLOTEST_NAME)}};

// Reads the sequence length from the lead byte, then requires that many following bytes of the
// form 10xxxxxx. A stray following byte or another unknown lead gets 99 and fails at once.
bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = c < 0x80           ? 0
                            : (c >> 5) == 0x6  ? 1
                            : (c >> 4) == 0xE  ? 2
                            : (c >> 3) == 0x1E ? 3
                                               : 99;
        // For a longer sequence the last byte must lie inside the text: C3 A9 gives 0 + 1 >= 2,
        // which is false, and goes on, while C3 alone gives 1 >= 1 and is refused. For a single
        // byte the limit is n + 1, so the test cannot fail.
        if (extra == 99 || i + extra >= n + (extra == 0 ? 1 : 0))
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

ParloLibrary& L() {
    return ParloLibrary::get();
}

// Reads a text handle without releasing it; ok goes false as the binding's conversion would fail.
nlohmann::json readText(parlo_string* h, bool& ok) {
    // The readers set ok to false but never back to true, so one bad text deep inside a list or
    // map marks the whole callback as not converted.
    const char* value = L().parlokit_std_string_get_value(h);
    if (!value) {
        ok = false;
        return nullptr;
    }
    // The text is copied because callers release the handle soon after this returns.
    std::string s = value;
    if (!validUtf8(s)) {
        ok = false;
        return nullptr;
    }
    return s;
}

nlohmann::json readMap(parlo_MapOf_String_to_String* m, bool& ok) {
    nlohmann::json out = nlohmann::json::object();
    auto* it = L().parlokit_bindings_MapOf_String_to_String_iterator(m);
    while (L().parlokit_bindings_MapOf_String_to_String_iterator_is_valid(m, it)) {
        auto* k = L().parlokit_bindings_MapOf_String_to_String_iterator_get_key(it);
        auto* v = L().parlokit_bindings_MapOf_String_to_String_iterator_get_value(it);
        auto key = readText(k, ok);
        auto value = readText(v, ok);
        // An entry whose key cannot be read is left out, while an unreadable value is kept as
        // null. Either way ok has gone false.
        if (key.is_string())
            out[key.get<std::string>()] = value;
        // The iterator gives out a key and a value handle for each entry, so both are released in
        // every round, also when the entry was dropped.
        L().parlokit_std_string_release_handle(k);
        L().parlokit_std_string_release_handle(v);
        L().parlokit_bindings_MapOf_String_to_String_iterator_increment(it);
    }
    L().parlokit_bindings_MapOf_String_to_String_iterator_release_handle(it);
    return out;
}

nlohmann::json readList(parlo_ListOf_String* l, bool& ok) {
    nlohmann::json out = nlohmann::json::array();
    auto* it = L().parlokit_bindings_ListOf_String_iterator(l);
    while (L().parlokit_bindings_ListOf_String_iterator_is_valid(l, it)) {
        auto* e = L().parlokit_bindings_ListOf_String_iterator_get(it);
        // An unreadable element is stored as null, which keeps the later elements at their
        // positions.
        out.push_back(readText(e, ok));
        L().parlokit_std_string_release_handle(e);
        L().parlokit_bindings_ListOf_String_iterator_increment(it);
    }
    L().parlokit_bindings_ListOf_String_iterator_release_handle(it);
    return out;
}

nlohmann::json readMapList(parlo_ListOf_bindingsMapOf_String_to_String* l, bool& ok) {
    nlohmann::json out = nlohmann::json::array();
    auto* it = L().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_iterator(l);
    while (L().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_iterator_is_valid(l, it)) {
        auto* e = L().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_iterator_get(it);
        // The nested map is fully read into JSON before its handle is released.
        out.push_back(readMap(e, ok));
        L().parlokit_bindings_MapOf_String_to_String_release_handle(e);
        L().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_iterator_increment(it);
    }
    L().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_iterator_release_handle(it);
    return out;
}

nlohmann::json readIntMap(parlo_MapOf_String_to_Int* m, bool& ok) {
    nlohmann::json out = nlohmann::json::object();
    auto* it = L().parlokit_bindings_MapOf_String_to_Int_iterator(m);
    while (L().parlokit_bindings_MapOf_String_to_Int_iterator_is_valid(m, it)) {
        auto* k = L().parlokit_bindings_MapOf_String_to_Int_iterator_get_key(it);
        auto key = readText(k, ok);
        if (key.is_string())
            out[key.get<std::string>()] = L().parlokit_bindings_MapOf_String_to_Int_iterator_get_value(it);
        L().parlokit_std_string_release_handle(k);
        L().parlokit_bindings_MapOf_String_to_Int_iterator_increment(it);
    }
    L().parlokit_bindings_MapOf_String_to_Int_iterator_release_handle(it);
    return out;
}

// Reads then releases one callback argument.
nlohmann::json take(parlo_string* h, bool& ok) {
    // Read first, release second: the handle must not be used after its release. The overloads for
    // lists and maps keep the same order.
    auto v = readText(h, ok);
    L().parlokit_std_string_release_handle(h);
    return v;
}
nlohmann::json take(parlo_MapOf_String_to_String* h, bool& ok) {
    auto v = readMap(h, ok);
    L().parlokit_bindings_MapOf_String_to_String_release_handle(h);
    return v;
}
nlohmann::json take(parlo_ListOf_String* h, bool& ok) {
    auto v = readList(h, ok);
    L().parlokit_bindings_ListOf_String_release_handle(h);
    return v;
}
nlohmann::json take(parlo_ListOf_bindingsMapOf_String_to_String* h, bool& ok) {
    auto v = readMapList(h, ok);
    L().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle(h);
    return v;
}
nlohmann::json take(parlo_MapOf_String_to_Int* h, bool& ok) {
    auto v = readIntMap(h, ok);
    L().parlokit_bindings_MapOf_String_to_Int_release_handle(h);
    return v;
}
nlohmann::json take(int32_t v, bool&) {
    return v;
}
// Flags come as uint8_t. Without this overload they would be promoted to int32_t and recorded as 0
// or 1 instead of false or true.
nlohmann::json take(uint8_t v, bool&) {
    return v != 0;
}
nlohmann::json take(double v, bool&) {
    return v;
}
nlohmann::json take(float v, bool&) {
    return v;
}
// A raw pointer is not converted, but null still fills its position so that the arguments after it
// keep their index.
nlohmann::json take(void**, bool&) {
    return nullptr;
}

// The primary template has no body, so a callback type that does not fit the specialization below
// fails to compile. The specialization splits the function type into its arguments, and fn gets
// exactly the signature the proxy expects.
template <int Listener, int N, class Fn> struct Slot;
template <int Listener, int N, class... A> struct Slot<Listener, N, uint8_t (*)(void*, A...)> {
    // listener is the EngineClient that was given to create_proxy. The fold runs take() on the
    // arguments from left to right, so args[0] is the first one after listener, and later handles
    // are released even if an earlier text was bad.
    static uint8_t fn(void* listener, A... a) {
        bool ok = true;
        nlohmann::json args = nlohmann::json::array();
        (args.push_back(take(a, ok)), ...);
        return static_cast<EngineClient*>(listener)->record(Listener, N, std::move(args), ok);
    }
};

// PARLOTEST_SLOT_ARG builds these names by joining the interface name with Index, so a renamed
// interface needs a matching entry.
enum {
    CallNotifierIndex = 0,
    ConfigurationNotifierIndex = 1,
    PresenceNotifierIndex = 2,
    VideoNotifierIndex = 3
};
// Starts with a comma because the expansion follows the this argument in the create_proxy calls.
#define PARLOTEST_SLOT_ARG(IFACE, N, NAME, PARAMS) , &Slot<IFACE##Index, N, parlo_##IFACE##_##NAME##_fn>::fn

std::string freshFolder() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string that ends with
    // them. The result points into pattern and is copied into the returned string before pattern
    // goes away.
    std::string pattern = (std::filesystem::temp_directory_path() / "parlo-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    return made;
}

} // namespace

std::vector<std::map<std::string, std::string>> audioMedia(bool video) {
    std::vector<std::map<std::string, std::string>> media{{{"MEDIA_TYPE", "MEDIA_TYPE_AUDIO"},
                                                           {"ENABLED", "true"},
                                                           {"MUTED", "false"},
                                                           {"SOURCE", ""},
                                                           {"LABEL", "audio_0"}}};
    // Audio stays first in the list, and video is added after it on request.
    if (video)
        media.push_back({{"MEDIA_TYPE", "MEDIA_TYPE_VIDEO"},
                         {"ENABLED", "true"},
                         {"MUTED", "false"},
                         {"LABEL", "video_0"}});
    return media;
}

EngineClient::EngineClient(const std::string& scenarioYaml) : lib(ParloLibrary::get()) {
    folder = freshFolder();
    std::string config = folder + "/sip.yaml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library starts. With an empty scenario no file is written, yet its path is still passed
    // on.
    if (!scenarioYaml.empty())
        std::ofstream(config) << scenarioYaml;
    int token = 0;
    // A failure leaves before the queue and client are made, which is why the destructor tests
    // client before using it.
    if (lib.parlokit_vm_dl_initialize(nullptr) != 1)
        return;
    queue = lib.parlokit_library_callbacks_queue_init(1);
    client = lib.parlokit_bindings_Client_make(queue);
    lib.parlokit_cache_vm_handle(client, queue, this);
    lib.parlokit_bindings_Client_register_finalizer(client, queue, this);
    lib.parlokit_bindings_Client_initLibrary__Int(client, queue, 3);
    auto* path = lib.text(config);
    auto* assetsText = lib.text(folder + "/engine-assets");
    // The assets argument is optional, so it needs a nullable handle made from the text. That is a
    // second handle with its own release function.
    auto* assets = lib.parlokit_String_create_handle_nullable(assetsText);
    lib.parlokit_std_string_release_handle(assetsText);
    // A failed start does not end the constructor; the result stays in started for the test to
    // check.
    started = lib.parlokit_bindings_Client_startLibrary__String_String_(client, queue, path, assets) != 0;
    lib.parlokit_std_string_release_handle(path);
    lib.parlokit_String_release_handle_nullable(assets);

    // The proxies get tokens 1 to 4 and keep the raw this pointer, so the object must stay at its
    // address for as long as callbacks can run.
    auto* call = lib.parlokit_bindings_CallNotifier_create_proxy(
        static_cast<uint64_t>(++token), queue, this PARLO_CallNotifier_SLOTS(PARLOTEST_SLOT_ARG));
    auto* conf = lib.parlokit_bindings_ConfigurationNotifier_create_proxy(
        static_cast<uint64_t>(++token), queue, this PARLO_ConfigurationNotifier_SLOTS(PARLOTEST_SLOT_ARG));
    auto* presence = lib.parlokit_bindings_PresenceNotifier_create_proxy(
        static_cast<uint64_t>(++token), queue, this PARLO_PresenceNotifier_SLOTS(PARLOTEST_SLOT_ARG));
    auto* video = lib.parlokit_bindings_VideoNotifier_create_proxy(
        static_cast<uint64_t>(++token), queue, this PARLO_VideoNotifier_SLOTS(PARLOTEST_SLOT_ARG));
    lib.parlokit_bindings_Client_loadSignals__CallNotifier_ConfigurationNotifier_PresenceNotifier_VideoNotifier(
        client, queue, call, conf, presence, video);
    // These were the constructor's own handles; the callbacks go on working after their release.
    lib.parlokit_bindings_CallNotifier_release_handle(call);
    lib.parlokit_bindings_ConfigurationNotifier_release_handle(conf);
    lib.parlokit_bindings_PresenceNotifier_release_handle(presence);
    lib.parlokit_bindings_VideoNotifier_release_handle(video);
}

EngineClient::~EngineClient() {
    // The client goes down before the simulator is reset and its folder deleted.
    if (client)
        lib.parlokit_bindings_Client_exit(client, queue);
    lib.parlosim_reset();
    std::error_code ec;
    // The overload with an error code is used so that a failed delete cannot throw out of the
    // destructor.
    std::filesystem::remove_all(folder, ec);
}

int32_t EngineClient::exit() {
    // client stays set, so the destructor calls this function of the library once more.
    return lib.parlokit_bindings_Client_exit(client, queue);
}

uint8_t EngineClient::record(int listener, int slot, nlohmann::json args, bool converted) {
    // A callback with unreadable arguments leaves no event behind and does not reach the hook, so
    // a test sees it as an event that never came.
    if (!converted)
        return 255;
    Event event{listenerNames[listener],
                slotNames[static_cast<std::size_t>(listener)][static_cast<std::size_t>(slot)],
                std::move(args)};
    {
        // The lock covers the append alone. The hook below runs without it and may therefore call
        // events() or clearEvents(), which would deadlock on this non-recursive mutex otherwise.
        std::lock_guard lock(_mutex);
        _events.push_back(event);
    }
    // This slot is recorded like the others but answered here, so a hook cannot change its result.
    if (event.slot == "getHardwareAudioFormat")
        return 255;
    return hook ? hook(event) : 0;
}

bool EngineClient::pumpUntil(const std::function<bool()>& done, int64_t stepMs, int rounds) {
    // The condition is tested before time moves, so one that already holds costs no step. With 3
    // rounds there are up to 3 steps and 4 tests, the last after the loop to catch what the final
    // step brought.
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        lib.parlosim_advance(stepMs);
        uint8_t woke = lib.parlokit_library_wait_for_callbacks(queue);
        if (woke == 1 || woke == 0)
            lib.parlokit_library_execute_callbacks(queue);
    }
    return done();
}

void EngineClient::pumpFor(int64_t ms, int64_t stepMs) {
    // Moves in whole steps: 120 ms with a step of 50 advances 150. stepMs must be above zero or
    // the loop would not end, and a span of zero does nothing.
    for (int64_t passed = 0; passed < ms; passed += stepMs) {
        lib.parlosim_advance(stepMs);
        // Keeps going until a wait reports no more work, so callbacks queued by other callbacks
        // run before time moves again. pumpUntil runs the queue once in each step instead.
        while (lib.parlokit_library_wait_for_callbacks(queue) == 1)
            lib.parlokit_library_execute_callbacks(queue);
    }
}

std::vector<Event> EngineClient::events() const {
    // Gives back a copy, so callers can walk through it while new events are being added. eventsOf
    // and statesOf build on it and take no lock of their own.
    std::lock_guard lock(_mutex);
    return _events;
}

std::vector<Event> EngineClient::eventsOf(const std::string& slot) const {
    std::vector<Event> out;
    for (const auto& e : events()) {
        if (e.slot == slot)
            out.push_back(e);
    }
    return out;
}

std::vector<std::string> EngineClient::statesOf(const std::string& callId) const {
    std::vector<std::string> out;
    for (const auto& e : eventsOf("callStateChanged")) {
        // Keeps the order of arrival and any repeats, so back() on the result is the latest state
        // of the call.
        if (e.args[1] == callId)
            out.push_back(e.args[2]);
    }
    return out;
}

void EngineClient::clearEvents() {
    std::lock_guard lock(_mutex);
    // Earlier events no longer count for seen() or eventsOf(), and indexes start at 0 again.
    _events.clear();
}

std::vector<std::string> EngineClient::stringList(parlo_ListOf_String* list) {
    bool ok = true;
    // take() releases the handle, so the caller must not use list afterwards. ok is not looked at:
    // an unreadable text is null in the JSON, and the conversion to strings throws on it.
    auto j = take(list, ok);
    return j.get<std::vector<std::string>>();
}

std::map<std::string, std::string> EngineClient::stringMap(parlo_MapOf_String_to_String* map) {
    bool ok = true;
    auto j = take(map, ok);
    return j.get<std::map<std::string, std::string>>();
}

std::vector<std::string> EngineClient::setActiveCodecs(const std::string& accountId,
                                                       const std::vector<std::string>& names) {
    auto* list = lib.parlokit_bindings_ConfigurationController_getCodecList(queue);
    // The ids are copied out first, so the native list can be released before the lookups by name
    // begin.
    std::vector<uint32_t> ids;
    auto* it = lib.parlokit_bindings_ListOf_UInt_iterator(list);
    for (; lib.parlokit_bindings_ListOf_UInt_iterator_is_valid(list, it) != 0;
         lib.parlokit_bindings_ListOf_UInt_iterator_increment(it))
        ids.push_back(lib.parlokit_bindings_ListOf_UInt_iterator_get(it));
    lib.parlokit_bindings_ListOf_UInt_iterator_release_handle(it);
    lib.parlokit_bindings_ListOf_UInt_release_handle(list);

    auto* id = lib.text(accountId);
    auto* active = lib.parlokit_bindings_ListOf_UInt_create_handle();
    std::vector<std::string> chosen;
    // The order of names sets the order of the active list. Names without a codec are skipped, so
    // asking for A, X and B when X is unknown activates and returns A and B.
    for (const auto& name : names) {
        for (uint32_t codec : ids) {
            auto details =
                stringMap(lib.parlokit_bindings_ConfigurationController_getCodecDetails__String_UInt(queue, id, codec));
            if (details["CodecInfo.name"] == name) {
                lib.parlokit_bindings_ListOf_UInt_insert(active, codec);
                chosen.push_back(name);
                // If several codecs share a name, the first in the engine's list is taken.
                break;
            }
        }
    }
    lib.parlokit_bindings_ConfigurationController_setActiveCodecList__String_ListOf_UInt(queue, id, active);
    lib.parlokit_bindings_ListOf_UInt_release_handle(active);
    lib.parlokit_std_string_release_handle(id);
    return chosen;
}

parlo_MapOf_String_to_String* EngineClient::toNative(const std::map<std::string, std::string>& map) {
    // The caller owns the returned map and has to release it. The list overload below works the
    // same way.
    auto* out = lib.parlokit_bindings_MapOf_String_to_String_create_handle();
    for (const auto& [k, v] : map) {
        auto* key = lib.text(k);
        auto* value = lib.text(v);
        lib.parlokit_bindings_MapOf_String_to_String_put(out, key, value);
        lib.parlokit_std_string_release_handle(key);
        lib.parlokit_std_string_release_handle(value);
    }
    return out;
}

parlo_ListOf_bindingsMapOf_String_to_String*
EngineClient::toNative(const std::vector<std::map<std::string, std::string>>& list) {
    auto* out = lib.parlokit_bindings_ListOf_bindingsMapOf_String_to_String_create_handle();
    for (const auto& map : list) {
        // Each element is built by the map overload, which makes this loop its owner, so it is
        // released after the insert.
        auto* element = toNative(map);
        lib.parlokit_bindings_ListOf_bindingsMapOf_String_to_String_insert(out, element);
        lib.parlokit_bindings_MapOf_String_to_String_release_handle(element);
    }
    return out;
}

void EngineClient::registerAccount(const std::string& password) {
    auto* type = lib.text("SIP");
    // Starts from the engine's own template, so settings that are not overwritten below keep the
    // values it supplies.
    auto details =
        stringMap(lib.parlokit_bindings_ConfigurationController_getAccountTemplate__String(queue, type));
    lib.parlokit_std_string_release_handle(type);
    details["Account.type"] = "SIP";
    details["Account.username"] = "alice";
    details["Account.hostname"] = "demo.example";
    details["Account.password"] = password;
    details["Account.hash"] = "a1b2-digest-hash";
    details["Account.localPort"] = "51111";
    auto* map = toNative(details);
    auto* id = lib.text("talvano");
    // The returned text is of no use here, but it goes through takeText because the call hands
    // back a text handle.
    lib.takeText(lib.parlokit_bindings_ConfigurationController_addAccount__MapOf_String_to_String_String(
        queue, map, id));
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(map);
    // This only sends the request. A test has to pump before registrationStateChanged shows up.
    // The other methods name the same account, so sign in before using them.
    lib.parlokit_bindings_ConfigurationController_sendRegister__String_Boolean(queue, id, 1);
    lib.parlokit_std_string_release_handle(id);
}

std::string EngineClient::place(const std::string& uri, bool video) {
    auto* account = lib.text("talvano");
    auto* to = lib.text(uri);
    auto* media = toNative(audioMedia(video));
    // The id is known at once, while the call's states arrive during later pumping and can be read
    // with statesOf(id).
    auto id = lib.takeText(
        lib.parlokit_bindings_CallController_placeCallWithMedia__String_String_ListOf_bindingsMapOf_String_to_String(
            queue, account, to, media));
    lib.parlokit_std_string_release_handle(account);
    lib.parlokit_std_string_release_handle(to);
    lib.parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle(media);
    return id;
}

std::vector<std::map<std::string, std::string>> EngineClient::mediaList(const std::string& callId) {
    auto* account = lib.text("talvano");
    auto* id = lib.text(callId);
    auto* list = lib.parlokit_bindings_CallController_currentMediaList__String_String(queue, account, id);
    bool ok = true;
    auto j = take(list, ok);
    lib.parlokit_std_string_release_handle(account);
    lib.parlokit_std_string_release_handle(id);
    return j.get<std::vector<std::map<std::string, std::string>>>();
}

bool EngineClient::accept(const std::string& callId) {
    // Answers with the media the engine lists for the call at this moment, so audio and video are
    // accepted as they stand.
    auto* media = toNative(mediaList(callId));
    auto* account = lib.text("talvano");
    auto* id = lib.text(callId);
    bool ok =
        lib.parlokit_bindings_CallController_acceptWithMedia__String_String_ListOf_bindingsMapOf_String_to_String(
            queue, account, id, media) != 0;
    lib.parlokit_std_string_release_handle(account);
    lib.parlokit_std_string_release_handle(id);
    lib.parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle(media);
    return ok;
}

bool EngineClient::hangUp(const std::string& callId) {
    auto* account = lib.text("talvano");
    auto* id = lib.text(callId);
    // Reports whether the engine took the request; the change of state follows as an event.
    bool ok = lib.parlokit_bindings_CallController_hangUp__String_String(queue, account, id) != 0;
    lib.parlokit_std_string_release_handle(account);
    lib.parlokit_std_string_release_handle(id);
    return ok;
}

std::map<std::string, std::string> EngineClient::callDetails(const std::string& callId) {
    auto* account = lib.text("talvano");
    auto* id = lib.text(callId);
    // The result is a separate copy taken at this moment, so call again after pumping to see
    // changes.
    auto out =
        stringMap(lib.parlokit_bindings_CallController_getCallDetails__String_String(queue, account, id));
    lib.parlokit_std_string_release_handle(account);
    lib.parlokit_std_string_release_handle(id);
    return out;
}

} // namespace parlotest
