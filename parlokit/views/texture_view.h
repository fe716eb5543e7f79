#pragma once

#include "parlokit/models/conference_participant.h"
#include "parlokit/models/renderer_state.h"
#include "parlokit/views/video_surface.h"

#include "platform/state/provider_container.h"
#include "platform/state/view_watch.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace parlokit {

class ProgressSpinner;

// One engine renderer shown through its external texture, with the names of conference
// participants over their tiles. It asks for the renderer to be shown once per appearance of
// the renderer in the engine's list, and lets the plug-in forget the texture when it goes.
class TextureView : public QWidget {
    Q_OBJECT
public:
    TextureView(platform::ProviderContainer& container, QString rendererId, QString selfLabel, bool fill,
                QList<ConferenceParticipant> participants, QWidget* parent = nullptr);
    ~TextureView() override;

    const QString& rendererId() const { return _rendererId; }
    // Another renderer: forgets the one shown (its texture is not released) and checks again.
    void setRendererId(const QString& rendererId);
    void setParticipants(QList<ConferenceParticipant> participants);

    // What the view shows now.
    bool showsSpinner() const;
    VideoSurface* surface() const { return _surface; }
    // The participant labels in the order of the participants.
    QList<QLabel*> participantLabels() const { return _labels; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void watchRenderers();
    void check(const QStringList& renderers);
    void showState(const RendererState& state);
    void layoutContent();
    void rebuildLabels();

    platform::ProviderContainer& _container;
    platform::ViewWatch _watch;
    // Every change of the list counts (a renderer may leave and come back in one turn).
    platform::Subscription _renderers;
    QString _rendererId;
    QString _selfLabel;
    bool _fill;
    QList<ConferenceParticipant> _participants;
    std::optional<QString> _shown;
    std::optional<QString> _present;
    bool _showRequested = false;
    RendererState _state;
    ProgressSpinner* _spinner;
    QPointer<VideoSurface> _surface;
    QList<QLabel*> _labels;
};

} // namespace parlokit
