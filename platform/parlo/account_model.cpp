/*
 * Keeps accounts, their codec choices and the audio device choices in memory, while delays,
 * registration outcomes and the codec and device lists come from the engine's scenario. Most
 * changes take effect at once and are announced later through _engine.after, so a caller can read
 * the new state before its event goes out. An account is created by add, starts registering in
 * sendRegister and gets its outcome in registrationResult. Its `pending` timer links the last two
 * and is cancelled whenever a newer request, a deactivation or a removal overtakes it.
 */
#include "platform/parlo/account_model.h"

#include "platform/parlo/engine.h"
#include "platform/parlo/journal.h"

#include <algorithm>

namespace platform::parlo {

// Selects the first device of each list, or -1 when the list is empty; the ringtone starts on the
// output device. With two outputs and no input, currentDevices() gives {0, -1, 0}. Accounts are
// left alone.
void AccountModel::loadScenario() {
    _inputs = _engine.scenario().audioInputs;
    _outputs = _engine.scenario().audioOutputs;
    _input = _inputs.empty() ? -1 : 0;
    _output = _outputs.empty() ? -1 : 0;
    _ringtone = _output;
}

// Supplies defaults for a caller to fill in. Nothing is stored, and add does not merge these in. A
// type other than "SIP" gives an empty map.
StringMap AccountModel::accountTemplate(const std::string& type) const {
    if (type != "SIP")
        return {};
    return {{"Account.type", "SIP"},
            {"Account.alias", ""},
            {"Account.displayName", ""},
            {"Account.enable", "true"},
            {"Account.username", ""},
            {"Account.hostname", ""},
            {"Account.password", ""},
            {"Account.routeset", ""},
            {"Account.hash", ""},
            {"Account.localPort", "5060"},
            {"Account.upnpEnabled", "true"},
            {"Account.localModeratorsEnabled", "true"},
            {"Account.allModeratorsEnabled", "true"},
            {"Account.presencePublishSupported", "false"},
            {"Account.presenceSubscribeSupported", "false"},
            {"Account.presenceEnabled", "false"},
            {"Account.allowIPAutoRewrite", "true"},
            {"Account.keepAliveEnabled", "true"},
            {"Account.keepAliveInterval", "30"},
            {"SRTP.keyExchange", "sdes"}};
}

// Works on its own copy, so the stored details keep the real values. An empty secret stays empty,
// which lets a reader tell unset from set, and the fixed mask does not reveal the length.
StringMap AccountModel::masked(StringMap details) {
    for (auto& [key, value] : details) {
        if (Journal::isSecretKey(key) && !value.empty())
            value = "********";
    }
    return details;
}

std::string AccountModel::add(StringMap details, std::string id) {
    if (id.empty())
        id = "account" + std::to_string(_order.size() + 1);
    // Tested before _accounts[id] below creates the entry. Adding an id that exists replaces its
    // details and keeps its place in the order, without listing it twice.
    if (!_accounts.count(id))
        _order.push_back(id);
    Account& account = _accounts[id];
    account.details = std::move(details);
    // Overrides an id the caller may have put in the details, so the map and its key agree.
    account.details["Account.id"] = id;
    account.registration = "UNREGISTERED";
    _engine.after(_engine.scenario().answerDelayMs, [this, id] {
        _engine.emit(ListenerKind::Configuration, "accountsChanged", {});
        // Looked up again because the account may have been removed during the delay; then only
        // accountsChanged is emitted. The details go out masked.
        if (auto it = _accounts.find(id); it != _accounts.end())
            _engine.emit(ListenerKind::Configuration, "accountDetailsChanged",
                         {id, masked(it->second.details)});
    });
    return id;
}

void AccountModel::remove(const std::string& id) {
    auto it = _accounts.find(id);
    if (it == _accounts.end())
        return;
    // Has to precede the erase, which destroys the timer id. Left running, the timer would still
    // announce a registration result for an account that is gone.
    _engine.cancel(it->second.pending);
    _accounts.erase(it);
    _order.erase(std::remove(_order.begin(), _order.end(), id), _order.end());
    _engine.after(_engine.scenario().answerDelayMs,
                  [this] { _engine.emit(ListenerKind::Configuration, "accountsChanged", {}); });
}

StringList AccountModel::list() const {
    return _order;
}

// Adds the current registration state to the masked copy; it is kept outside the stored details.
// An unknown id gives an empty map.
StringMap AccountModel::details(const std::string& id) const {
    auto it = _accounts.find(id);
    if (it == _accounts.end())
        return {};
    StringMap out = masked(it->second.details);
    out["Account.registrationStatus"] = it->second.registration;
    return out;
}

// Switching on only sets the flags, and registering takes a sendRegister. Switching off also drops
// a registration in progress.
void AccountModel::setActive(const std::string& id, bool active) {
    auto it = _accounts.find(id);
    if (it == _accounts.end())
        return;
    it->second.active = active;
    it->second.details["Account.enable"] = active ? "true" : "false";
    if (!active) {
        _engine.cancel(it->second.pending);
        // An event is sent only if the state changes. An account switched off while its first
        // registration is still pending was never announced as registered, so it goes quiet
        // without one.
        if (it->second.registration != "UNREGISTERED") {
            it->second.registration = "UNREGISTERED";
            _engine.after(_engine.scenario().answerDelayMs, [this, id] {
                _engine.emit(ListenerKind::Configuration, "registrationStateChanged",
                             {id, std::string("UNREGISTERED"), int32_t{0}, std::string()});
            });
        }
    }
}

void AccountModel::sendRegister(const std::string& id, bool enable) {
    const Scenario& s = _engine.scenario();
    auto it = _accounts.find(id);
    if (it == _accounts.end()) {
        // An unknown account is answered by an event after the usual delay, not by a return value
        // or an exception.
        _engine.after(s.answerDelayMs, [this, id] {
            _engine.emit(ListenerKind::Configuration, "registrationStateChanged",
                         {id, std::string("ERROR_GENERIC"), int32_t{404}, std::string("no such account")});
        });
        return;
    }
    // Cancels an earlier attempt, so two quick requests yield one result.
    _engine.cancel(it->second.pending);
    if (!enable) {
        // Signing off is reported within this call, without a delay, unlike the other answers
        // here.
        registrationResult(id, "UNREGISTERED", 0, "");
        return;
    }
    it->second.active = true;
    it->second.pending = _engine.after(s.registrationDelayMs, [this, id] {
        // The scenario is read again when the timer fires, so the outcome is the one configured at
        // that moment and not at the time of the request.
        const Scenario& sc = _engine.scenario();
        registrationResult(id, sc.registrationState, sc.registrationCode, sc.registrationDetail);
    });
}

// Also reached directly, without a timer. For an unknown id the event is still emitted, but
// accountRegistered is not called.
void AccountModel::registrationResult(const std::string& id, const std::string& state, int32_t code,
                                      const std::string& detail) {
    bool signedIn = false;
    if (auto it = _accounts.find(id); it != _accounts.end()) {
        // A refresh of a registration that stands is no new sign-in.
        signedIn = state == "REGISTERED" && it->second.registration != "REGISTERED";
        it->second.registration = state;
    }
    _engine.emit(ListenerKind::Configuration, "registrationStateChanged", {id, state, code, detail});
    // Runs after the event, so listeners are told of the registration before its follow-up begins.
    if (signedIn)
        _engine.accountRegistered();
}

std::string AccountModel::applicationProxy() const {
    return _engine.scenario().applicationProxy;
}

// An unknown account gives an empty text, which differs from a known one that is "UNREGISTERED".
std::string AccountModel::registrationState(const std::string& id) const {
    auto it = _accounts.find(id);
    return it == _accounts.end() ? std::string() : it->second.registration;
}

UIntList AccountModel::codecList() const {
    UIntList ids;
    for (const auto& codec : _engine.scenario().codecs)
        ids.push_back(codec.id);
    return ids;
}

// The account only has to exist; the values are the same for each account.
StringMap AccountModel::codecDetails(const std::string& accountId, uint32_t codecId) const {
    if (!_accounts.count(accountId))
        return {};
    for (const auto& codec : _engine.scenario().codecs) {
        if (codec.id == codecId)
            return {{"CodecInfo.name", codec.name},
                    {"CodecInfo.type", codec.type},
                    {"CodecInfo.sampleRate", std::to_string(codec.sampleRate)},
                    {"CodecInfo.bitrate", std::to_string(codec.bitrate)}};
    }
    return {};
}

void AccountModel::setActiveCodecs(const std::string& accountId, UIntList ids) {
    auto it = _accounts.find(accountId);
    if (it == _accounts.end())
        return;
    // Ids the scenario does not know are dropped and the caller's order is kept: with codecs 1, 2
    // and 3 known, {3, 9, 1} is stored as {3, 1}.
    UIntList known = codecList();
    ids.erase(
        std::remove_if(ids.begin(), ids.end(),
                       [&](uint32_t id) { return std::find(known.begin(), known.end(), id) == known.end(); }),
        ids.end());
    it->second.activeCodecs = std::move(ids);
}

UIntList AccountModel::activeCodecs(const std::string& accountId) const {
    auto it = _accounts.find(accountId);
    return it == _accounts.end() ? UIntList{} : it->second.activeCodecs;
}

namespace {
// Gives the first match, or -1, the same value that stands for no device.
int32_t indexOf(const StringList& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}
bool inRange(const StringList& list, int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}
} // namespace

// Devices are refused by name, so one listed as unusable fails in both the input and the output
// list.
bool AccountModel::opens(const StringList& list, int32_t index) const {
    if (!inRange(list, index))
        return false;
    const StringList& unusable = _engine.scenario().unusableDevices;
    return std::find(unusable.begin(), unusable.end(), list[static_cast<std::size_t>(index)]) ==
           unusable.end();
}

int32_t AccountModel::inputIndex(const std::string& name) const {
    return indexOf(_inputs, name);
}
int32_t AccountModel::outputIndex(const std::string& name) const {
    return indexOf(_outputs, name);
}

// A device that cannot be opened leaves the previous choice in place, and no event reports the
// refusal. The two setters below work the same way.
void AccountModel::setInput(int32_t index) {
    if (opens(_inputs, index))
        _input = index;
}
void AccountModel::setOutput(int32_t index) {
    if (opens(_outputs, index))
        _output = index;
}
// The ringtone plays on an output device, so its index refers to _outputs.
void AccountModel::setRingtone(int32_t index) {
    if (opens(_outputs, index))
        _ringtone = index;
}

void AccountModel::setVolume(const std::string& device, double level) {
    // Clamped before it is stored and announced, so a request for 130 is reported as 100.
    level = std::clamp(level, 0.0, 100.0);
    _volumes[device] = level;
    _engine.after(_engine.scenario().answerDelayMs, [this, device, level] {
        _engine.emit(ListenerKind::Configuration, "volumeChanged", {device, level});
    });
}

std::string AccountModel::homePath() const {
    return _engine.scenario().homePath;
}

} // namespace platform::parlo
