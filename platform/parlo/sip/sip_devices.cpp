// Sound devices: the stack's sound cards (its card manager: ALSA, PulseAudio) named by their ids, in the
// manager's order, split into the capture and the playback list; an index is a position in one of them.
#include "platform/parlo/sip/sip_engine.h"

#include <cmath>

namespace platform::parlo::sip {

namespace {

// Levels are percentages; the stack takes gains in dB, 0 dB for the full level.
constexpr float silentDb = -120.0f;

float gainDb(double level) {
    return level <= 0.0 ? silentDb : static_cast<float>(20.0 * std::log10(level / 100.0));
}

std::string text(const char* s) {
    return s ? s : "";
}

// The cards that can do one thing, each with a reference the caller releases with release().
std::vector<LinphoneAudioDevice*> devices(LinphoneCore* core, LinphoneAudioDeviceCapabilities capability) {
    std::vector<LinphoneAudioDevice*> out;
    bctbx_list_t* all = linphone_core_get_extended_audio_devices(core);
    for (bctbx_list_t* it = all; it; it = bctbx_list_next(it)) {
        auto* device = static_cast<LinphoneAudioDevice*>(bctbx_list_get_data(it));
        if (linphone_audio_device_has_capability(device, capability))
            out.push_back(linphone_audio_device_ref(device));
    }
    bctbx_list_free_with_data(all, reinterpret_cast<bctbx_list_free_func>(linphone_audio_device_unref));
    return out;
}

void release(std::vector<LinphoneAudioDevice*>& list) {
    for (auto* device : list)
        linphone_audio_device_unref(device);
    list.clear();
}

std::vector<std::string> names(LinphoneCore* core, LinphoneAudioDeviceCapabilities capability) {
    auto list = devices(core, capability);
    std::vector<std::string> out;
    for (auto* device : list)
        out.push_back(text(linphone_audio_device_get_id(device)));
    release(list);
    return out;
}

int32_t indexOf(const std::vector<std::string>& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!name.empty() && list[i] == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace

std::optional<json> SipEngine::deviceOp(const std::string& op, const json& a) {
    const auto record = LinphoneAudioDeviceCapabilityRecord;
    const auto play = LinphoneAudioDeviceCapabilityPlay;
    // A list is read when devices are chosen: cards plugged in or removed since show then. The index
    // calls and the setters keep to what the last list showed. A running call's streams keep the
    // cards they have; the cards are looked for again once no call is left.
    bool inputList = op == "ConfigurationController.getAudioInputDeviceList";
    if (inputList || op == "ConfigurationController.getAudioOutputDeviceList") {
        if (linphone_core_get_calls_nb(_core) == 0)
            linphone_core_reload_sound_devices(_core);
        return json(names(_core, inputList ? record : play));
    }
    if (op == "ConfigurationController.getAudioInputDeviceIndex")
        return json(indexOf(names(_core, record), a.value("device", std::string())));
    if (op == "ConfigurationController.getAudioOutputDeviceIndex")
        return json(indexOf(names(_core, play), a.value("device", std::string())));
    if (op == "ConfigurationController.getCurrentAudioDevicesIndex") {
        auto inputs = names(_core, record);
        auto outputs = names(_core, play);
        return json::array({indexOf(outputs, text(linphone_core_get_playback_device(_core))),
                            indexOf(inputs, text(linphone_core_get_capture_device(_core))),
                            indexOf(outputs, text(linphone_core_get_ringer_device(_core)))});
    }
    bool input = op == "ConfigurationController.setAudioInputDevice";
    bool output = op == "ConfigurationController.setAudioOutputDevice";
    bool ringing = op == "ConfigurationController.setAudioRingtoneDevice";
    if (input || output || ringing) {
        int index = a.value("index", -1);
        auto list = devices(_core, input ? record : play);
        if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
            _host.log("no sound device " + std::to_string(index) + " to " +
                      (input ? "capture" : ringing ? "ring" : "play") + " with");
            release(list);
            return json(nullptr);
        }
        LinphoneAudioDevice* device = list[static_cast<std::size_t>(index)];
        if (ringing) {
            linphone_core_set_ringer_device(_core, linphone_audio_device_get_id(device));
        } else if (input) {
            linphone_core_set_default_input_audio_device(_core, device);
            if (linphone_core_get_current_call(_core))
                linphone_core_set_input_audio_device(_core, device); // the running call moves too
        } else {
            linphone_core_set_default_output_audio_device(_core, device);
            if (linphone_core_get_current_call(_core))
                linphone_core_set_output_audio_device(_core, device);
        }
        release(list);
        return json(nullptr);
    }
    if (op == "ConfigurationController.setVolume") {
        setVolume(a.value("device", std::string()), a.value("level", -1.0));
        return json(nullptr);
    }
    return std::nullopt;
}

void SipEngine::setVolume(const std::string& device, double level) {
    if (!std::isfinite(level)) {
        _host.log("not a volume level for " + device);
        return;
    }
    level = std::clamp(level, 0.0, 100.0);
    // The device in use names the direction. One card that plays and captures takes the level both ways:
    // muting its microphone must not leave it open.
    bool playback = !device.empty() && device == text(linphone_core_get_playback_device(_core));
    bool capture = !device.empty() && device == text(linphone_core_get_capture_device(_core));
    if (!playback && !capture) {
        _host.log("volume: " + device + " is not a sound device in use");
        return;
    }
    if (playback)
        linphone_core_set_playback_gain_db(_core, gainDb(level));
    if (capture)
        linphone_core_set_mic_gain_db(_core, gainDb(level));
    _host.emit("configuration", "volumeChanged", {device, level});
}

} // namespace platform::parlo::sip
