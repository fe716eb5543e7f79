/*
 * Declares the state behind accounts, codecs and audio devices, which draws its configured data
 * and timing from an Engine it refers to but does not own. loadScenario fills the device lists and
 * has to run before the device indexes mean anything. Accounts are found by id, with a separate
 * list for their order.
 */
#pragma once

#include "platform/parlo/value.h"

#include <cstdint>
#include <map>
#include <string>

namespace platform::parlo {

// A forward declaration is enough while only a reference is held here.
class Engine;

// Accounts and their registration, codecs and audio devices. Callers hold the
// engine lock.
class AccountModel {
public:
    // The engine must outlive this model, since the reference is kept and used by delayed
    // callbacks too.
    explicit AccountModel(Engine& engine) : _engine(engine) {}
    void loadScenario();

    StringMap accountTemplate(const std::string& type) const;
    std::string add(StringMap details, std::string id);
    void remove(const std::string& id);
    StringList list() const;
    bool has(const std::string& id) const { return _accounts.count(id) != 0; }
    // Secrets are not handed back.
    StringMap details(const std::string& id) const;
    void setActive(const std::string& id, bool active);
    void sendRegister(const std::string& id, bool enable);
    // An injected registration outcome (control).
    void registrationResult(const std::string& id, const std::string& state, int32_t code,
                            const std::string& detail);
    std::string applicationProxy() const;
    std::string registrationState(const std::string& id) const;

    UIntList codecList() const;
    StringMap codecDetails(const std::string& accountId, uint32_t codecId) const;
    void setActiveCodecs(const std::string& accountId, UIntList ids);
    UIntList activeCodecs(const std::string& accountId) const;

    StringList inputDevices() const { return _inputs; }
    StringList outputDevices() const { return _outputs; }
    int32_t inputIndex(const std::string& name) const;
    int32_t outputIndex(const std::string& name) const;
    void setInput(int32_t index);
    void setOutput(int32_t index);
    void setRingtone(int32_t index);
    // The order is output, input, ringtone, not that of the fields.
    IntList currentDevices() const { return {_output, _input, _ringtone}; }
    void setVolume(const std::string& device, double level);
    std::string homePath() const;

private:
    struct Account {
        StringMap details;
        bool active = true;
        std::string registration = "UNREGISTERED";
        // Timer id of the registration under way, as returned by Engine::after; 0 until one is
        // scheduled.
        uint64_t pending = 0;
        UIntList activeCodecs;
    };
    static StringMap masked(StringMap details);
    // Whether the device at `index` of `list` exists and can be opened.
    bool opens(const StringList& list, int32_t index) const;

    Engine& _engine;
    std::map<std::string, Account> _accounts;
    // Account ids in the order of adding. It must change together with _accounts.
    StringList _order;
    StringList _inputs;
    StringList _outputs;
    // Index into _inputs, or -1 when there is none; the next two index _outputs.
    int32_t _input = 0;
    int32_t _output = 0;
    int32_t _ringtone = 0;
    std::map<std::string, double> _volumes;
};

} // namespace platform::parlo
