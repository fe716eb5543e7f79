#pragma once

#include <QString>
#include <QStringList>

namespace parlokit {

// The engine's renderers as the application knows them, and its default camera.
struct AppVideoState {
    // Renderer ids as the engine listed them after the last creation.
    QStringList renderers;
    // The engine's default capture device when the state was made; "" for no camera.
    QString videoInput;

    bool operator==(const AppVideoState&) const = default;
};

} // namespace parlokit
