#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace talvano {

// The camera a call sends from: the part of the video entry's source after "://".
std::optional<QString> sendingCameraOf(const QString& callId);

// The resolutions the call's camera offers ("default" channel), narrowest first; empty
// when the call sends from no camera or the camera reports none.
QStringList outgoingResolutions(const QString& callId);

// Restarts the call's camera at that resolution.
void chooseOutgoingResolution(const QString& callId, const QString& resolution);

} // namespace talvano
