#pragma once

#include "parlokit/views/action_button.h"
#include "parlokit/views/call_controller_row.h"
#include "parlokit/views/self_camera_preview.h"
#include "parlokit/views/texture_view.h"

#include "platform/state/provider_container.h"
#include "platform/state/view_watch.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace parlokit {

// What the call screen gives a call view: everything that depends on the application.
struct CallViewOptions {
    // A call id, or a conference id.
    QString id;
    ActionButtonBuilder actionButtonBuilder;
    ActionHandler onAction;
    // The video area's content while there is no video to show (called with the id).
    std::function<QWidget*(const QString& id)> noVideoBuilder;
    QPixmap cameraOffPicture;
    QPixmap noCameraPicture;
    // The header content beside the self preview; the call view takes it over.
    QWidget* header = nullptr;
    QColor headerColor;
    // Label of the local user's own tile in a conference, and the text under the camera placeholder.
    QString selfLabel;
    QString cameraLabel;
};

// One call or conference, top to bottom: a header band (self preview and header), the video
// area, and the band of call-control buttons. It holds no state of its own; it follows the
// call state and the renderer state, and switches between call and conference look as soon
// as the conference id becomes or stops being its id.
class CallView : public QWidget {
    Q_OBJECT
public:
    // Fails with CallNotFoundException for an id that is neither the conference nor a call.
    CallView(platform::ProviderContainer& container, CallViewOptions options, QWidget* parent = nullptr);
    ~CallView() override;

    const QString& id() const { return _options.id; }
    bool isConferenceView() const { return _isConference.value_or(false); }

    // The parts as they are now (none where the part is not shown).
    QWidget* headerBand() const { return _headerBand; }
    QWidget* videoArea() const { return _videoArea; }
    QWidget* controlsBand() const { return _controlsBand; }
    SelfCameraPreview* selfPreview() const { return _preview; }
    TextureView* textureView() const { return _texture; }
    QWidget* noVideoView() const { return _noVideo; }
    CallControllerRow* controllerRow() const { return _row; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct CallLook {
        bool videoShown = false;
        bool cameraOn = false;
        bool controlsShown = false;
        bool operator==(const CallLook&) const = default;
    };
    void bind(bool isConference);
    void apply(const CallLook& look);
    void showVideo(bool shown);
    void showControls(bool shown);
    void updateBands();

    platform::ProviderContainer& _container;
    platform::ViewWatch _kindWatch;
    platform::ViewWatch _watch;
    CallViewOptions _options;
    std::optional<bool> _isConference;
    std::optional<CallLook> _look;
    QList<ConferenceParticipant> _participants;
    QWidget* _headerBand;
    QWidget* _videoArea;
    QWidget* _controlsBand;
    QPointer<SelfCameraPreview> _preview;
    QPointer<TextureView> _texture;
    QPointer<QWidget> _videoContent;
    QPointer<QWidget> _noVideo;
    QPointer<CallControllerRow> _row;
    QPointer<QWidget> _window;
};

} // namespace parlokit
