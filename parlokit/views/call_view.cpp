/*
 * Builds the call screen as a header band, a video area and a band of controls, and fills them by
 * the kind of the id. For a call, a watch reduces its state to a CallLook and apply rebuilds only
 * the parts whose flag changed; a conference gets one fixed look and a watch on its participants.
 * The heights of the bands come from the top-level window, which is observed through an event
 * filter.
 */
#include "parlokit/views/call_view.h"

#include "parlokit/providers/call_providers.h"
#include "parlokit/views/call_controller_row.h"
#include "parlokit/views/fade_slide_in.h"
#include "parlokit/views/self_camera_preview.h"
#include "parlokit/views/texture_view.h"
#include "parlokit/views/video_geometry.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace parlokit {

CallView::CallView(platform::ProviderContainer& container, CallViewOptions options, QWidget* parent)
    : QWidget(parent), _container(container), _kindWatch(this, container), _watch(this, container),
      _options(std::move(options)), _headerBand(new QWidget(this)), _videoArea(new QWidget(this)),
      _controlsBand(new QWidget(this)) {
    if (_container.read(appCallStateProvider).conferenceId != _options.id) {
        (void)_container.read(callControllerProvider,
                              _options.id); // a call the engine does not list fails here
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_headerBand);
    // The bands have fixed heights, so the stretch gives this area all the height that is left.
    column->addWidget(_videoArea, 1);
    column->addWidget(_controlsBand);

    _headerBand->setAutoFillBackground(true);
    QPalette header = _headerBand->palette();
    header.setColor(QPalette::Window, _options.headerColor);
    _headerBand->setPalette(header);
    auto* headerRow = new QHBoxLayout(_headerBand);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    if (_options.header) {
        // Taking the header as a child hands its ownership to the view, and it is deleted with the
        // band.
        _options.header->setParent(_headerBand);
        headerRow->addWidget(_options.header, 1);
    }
    auto* videoLayout = new QVBoxLayout(_videoArea);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    auto* controls = new QHBoxLayout(_controlsBand);
    controls->setContentsMargins(0, 0, 0, 0);

    updateBands();
    _kindWatch.watch(
        appCallStateProvider, [id = _options.id](const AppCallState& s) { return s.conferenceId == id; },
        [this](bool isConference) { bind(isConference); });
}

CallView::~CallView() = default;

void CallView::bind(bool isConference) {
    if (_isConference == isConference) {
        return;
    }
    _isConference = isConference;
    _watch.clear();
    // Forgetting the last look makes the next apply count as the first, so the video and controls
    // deleted below are made again even if the flags are the same.
    _look.reset();
    _participants.clear();
    delete _preview.data();
    delete _videoContent.data();
    delete _row.data();
    if (isConference) {
        _watch.watch(
            conferenceControllerProvider(_options.id),
            [](const ConferenceState& s) { return s.participants; },
            [this](const QList<ConferenceParticipant>& participants) {
                // The list is kept as well as passed on, because showVideo gives it to a texture
                // view made later.
                _participants = participants;
                if (_texture) {
                    _texture->setParticipants(participants);
                }
            });
        // A conference shows video and controls whatever its state. The camera flag has no effect
        // here, as the preview exists for calls only.
        apply(CallLook{true, false, true});
        return;
    }
    _preview = new SelfCameraPreview(_container, false, _options.cameraLabel, _options.cameraOffPicture,
                                     _options.noCameraPicture, _headerBand);
    static_cast<QHBoxLayout*>(_headerBand->layout())->insertWidget(0, _preview);
    _watch.watch(
        callControllerProvider(_options.id),
        [](const Call& call) {
            // Video sent while the local desktop is shared does not count as the camera: with
            // isVideoSending true and the sharing mode local, the preview is switched off.
            return CallLook{call.isVideoReceiving,
                            call.isVideoSending && call.desktopSharing != CallDesktopSharingMode::local,
                            isTalking(call.callState)};
        },
        [this](const CallLook& look) { apply(look); });
}

// The earlier look is saved before it is replaced, so each part can be compared. If only the
// camera flag changes, the texture view and the buttons stay as they are.
void CallView::apply(const CallLook& look) {
    const std::optional<CallLook> before = _look;
    _look = look;
    if (_preview) {
        _preview->setCameraOn(look.cameraOn);
    }
    if (!before || before->videoShown != look.videoShown) {
        showVideo(look.videoShown);
    }
    if (!before || before->controlsShown != look.controlsShown) {
        showControls(look.controlsShown);
    }
}

void CallView::showVideo(bool shown) {
    delete _videoContent.data();
    _texture = nullptr;
    _noVideo = nullptr;
    if (shown) {
        _texture = new TextureView(_container, _options.id, _options.selfLabel, false, _participants);
        _videoContent = new FadeSlideIn(_texture, _videoArea);
    } else if (_options.noVideoBuilder) {
        _noVideo = _options.noVideoBuilder(_options.id);
        _videoContent = _noVideo;
    }
    // There may be nothing to add, either because no builder was given or because it returned
    // null; the area then stays empty.
    if (_videoContent) {
        _videoContent->setParent(_videoArea);
        _videoArea->layout()->addWidget(_videoContent);
        _videoContent->show();
    }
}

void CallView::showControls(bool shown) {
    // The row is made anew each time the controls come back, and while the call is not talking
    // there is none at all.
    delete _row.data();
    if (shown) {
        _row = new CallControllerRow(_container, _options.id, _options.actionButtonBuilder, _options.onAction,
                                     _controlsBand);
        _controlsBand->layout()->addWidget(_row);
        _row->show();
    }
}

void CallView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The view may have been placed in another window since it was built, so the window is looked
    // up again before it appears.
    updateBands();
}

bool CallView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) {
        updateBands();
    }
    // The resize is only observed and goes on to the window as usual.
    return QWidget::eventFilter(watched, event);
}

void CallView::updateBands() {
    // The bands follow the window's height, not the view's.
    QWidget* top = window();
    // The filter has to move along with the view, or the former window's resizes would go on
    // reaching it while those of the new one went unseen.
    if (top != _window) {
        if (_window) {
            _window->removeEventFilter(this);
        }
        _window = top;
        _window->installEventFilter(this);
    }
    const int h = top->height();
    _headerBand->setFixedHeight(headerBandHeight(h));
    _controlsBand->setFixedHeight(controlsBandHeight(h));
}

} // namespace parlokit
