/*
 * Finds the camera a call sends from, lists the resolutions it offers and restarts it at a chosen
 * one. Each function starts by reading the call's media list afresh, as nothing is kept between
 * calls. The second entry's source is cut down to a device name, which is the key to the video
 * controller's capabilities and settings. A missing entry, source or "://" ends in an empty result
 * or in no action.
 */
#include "talvano/pages/call_screen/outgoing_resolution.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/video_controller.h"
#include "parlokit/models/fixed_account.h"

#include <algorithm>

namespace talvano {

namespace {

// The video entry's "SOURCE", such as "camera://Integrated camera".
std::optional<QString> videoSource(const QString& callId) {
    const auto media = parlokit::CallController::currentMediaList(parlokit::fixedAccountId(), callId);
    if (media.size() < 2) {
        return std::nullopt;
    }
    const auto it = media[1].find(QStringLiteral("SOURCE"));
    if (it == media[1].end()) {
        return std::nullopt;
    }
    return it->second;
}

// "Integrated camera" for "camera://Integrated camera".
std::optional<QString> deviceOf(const QString& source) {
    const qsizetype at = source.indexOf(QStringLiteral("://"));
    if (at < 0) {
        return std::nullopt;
    }
    return source.mid(at + 3);
}

int widthOf(const QString& resolution) {
    // "1280x720" gives 1280; a text with no leading number gives 0 and so sorts first.
    return resolution.section(QLatin1Char('x'), 0, 0).toInt();
}

} // namespace

std::optional<QString> sendingCameraOf(const QString& callId) {
    const auto source = videoSource(callId);
    return source ? deviceOf(*source) : std::nullopt;
}

QStringList outgoingResolutions(const QString& callId) {
    const auto device = sendingCameraOf(callId);
    if (!device) {
        return {};
    }
    const auto capabilities = parlokit::VideoController::getCapabilities(*device);
    const auto channel = capabilities.find(QStringLiteral("default"));
    if (channel == capabilities.end()) {
        return {};
    }
    QStringList choices;
    for (const auto& [resolution, rates] : channel->second) {
        choices << resolution;
    }
    // Compared as text, "1280x720" would come before "640x480". Equal widths keep the order in
    // which the channel lists them.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const QString& a, const QString& b) { return widthOf(a) < widthOf(b); });
    return choices;
}

void chooseOutgoingResolution(const QString& callId, const QString& resolution) {
    // Both forms are needed: the settings go by the bare device name, the input switch by the
    // whole source.
    const auto source = videoSource(callId);
    const auto device = source ? deviceOf(*source) : std::nullopt;
    if (!device) {
        return;
    }
    // Starting from the present settings keeps the values other than the size.
    auto settings = parlokit::VideoController::getSettings(*device);
    settings[QStringLiteral("size")] = resolution;
    parlokit::VideoController::applySettings(*device, settings);
    (void)parlokit::CallController::switchInput(parlokit::fixedAccountId(), callId, *source);
}

} // namespace talvano
