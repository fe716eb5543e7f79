/*
 * Shows the local camera, a camera-off placeholder or a no-camera picture, depending on the
 * selected video input and the camera flag. One watch follows the input device; a second, replaced
 * with the device, follows that camera's renderer to learn its aspect ratio. A change of device or
 * flag goes through rebuild, which swaps the child widgets, while a change of renderer state only
 * reaches place, which fits the width to the height.
 */
#include "parlokit/views/self_camera_preview.h"

#include "parlokit/providers/video_providers.h"
#include "parlokit/views/texture_view.h"

#include <QLabel>
#include <QPainter>

namespace parlokit {

namespace {

QPixmap fitted(const QPixmap& picture, QSize box) {
    if (picture.isNull() || box.isEmpty()) {
        return {};
    }
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The camera's own aspect while it shows, else 4:3.
double previewAspect(bool cameraOn, const RendererState& renderer) {
    // The size checks avoid a division by zero while the renderer has no size. A 1280 x 720 camera
    // gives about 1.78.
    const RendererState::Showing* showing = renderer.showingValue();
    return cameraOn && showing && showing->w > 0 && showing->h > 0
               ? static_cast<double>(showing->w) / showing->h
               : 4.0 / 3.0;
}

} // namespace

SelfCameraPreview::SelfCameraPreview(platform::ProviderContainer& container, bool cameraOn,
                                     QString cameraLabel, QPixmap cameraOffPicture, QPixmap noCameraPicture,
                                     QWidget* parent)
    : QWidget(parent), _container(container), _watch(this, container), _rendererWatch(this, container),
      _cameraOn(cameraOn), _cameraLabel(std::move(cameraLabel)),
      _cameraOffPicture(std::move(cameraOffPicture)), _noCameraPicture(std::move(noCameraPicture)) {
    setAutoFillBackground(true);
    QPalette card = palette();
    card.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    setPalette(card);
    _watch.watch(
        appVideoStateProvider, [](const AppVideoState& s) { return s.videoInput; },
        [this](const QString& device) {
            _device = device;
            // The former camera's renderer must stop driving the aspect ratio before another one
            // is watched.
            _rendererWatch.clear();
            if (!_device.isEmpty()) {
                _rendererWatch.watch(rendererControllerProvider(QStringLiteral("camera://") + _device),
                                     [this](const RendererState& s) {
                                         _aspect = previewAspect(_cameraOn, s);
                                         place();
                                     });
            }
            rebuild();
        });
}

void SelfCameraPreview::setCameraOn(bool cameraOn) {
    // An unchanged flag must not rebuild, as that would destroy the running camera view and start
    // a new one.
    if (cameraOn == _cameraOn) {
        return;
    }
    _cameraOn = cameraOn;
    // The renderer watch reports changes of the renderer, not of the flag, so the aspect ratio is
    // worked out here from the current state.
    const RendererState renderer = _device.isEmpty() ? RendererState::hidden()
                                                     : _container.read(rendererControllerProvider,
                                                                       QStringLiteral("camera://") + _device);
    _aspect = previewAspect(_cameraOn, renderer);
    rebuild();
}

QSize SelfCameraPreview::sizeHint() const {
    // Before the card has a height the hint assumes 70, which at 4:3 gives 93 x 70.
    const int h = std::max(height(), 70);
    return {static_cast<int>(h * _aspect), h};
}

// Deleting nulls the guarded pointers, so afterwards the ones that are set tell place which
// content the card holds. The label is a child of the band and goes with it.
void SelfCameraPreview::rebuild() {
    delete _camera.data();
    delete _picture.data();
    delete _band.data();
    delete _noCamera.data();
    if (_device.isEmpty()) {
        _noCamera = new QLabel(this);
        _noCamera->setAlignment(Qt::AlignCenter);
    } else if (_cameraOn) {
        _camera =
            new TextureView(_container, QStringLiteral("camera://") + _device, QString(), true, {}, this);
    } else {
        _picture = new QLabel(this);
        _picture->setAlignment(Qt::AlignCenter);
        _band = new QWidget(this);
        _band->setAutoFillBackground(true);
        QPalette grey = _band->palette();
        grey.setColor(QPalette::Window, QColor(128, 128, 128, 120));
        _band->setPalette(grey);
        _label = new QLabel(_cameraLabel, _band);
        _label->setTextFormat(Qt::PlainText);
        _label->setAlignment(Qt::AlignCenter);
        QPalette white = _label->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        _label->setPalette(white);
    }
    // Children added to a parent that is already visible stay hidden until they are shown
    // explicitly.
    for (QWidget* w : {static_cast<QWidget*>(_camera.data()), static_cast<QWidget*>(_picture.data()),
                       _band.data(), static_cast<QWidget*>(_noCamera.data())}) {
        if (w) {
            w->show();
        }
    }
    place();
}

void SelfCameraPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SelfCameraPreview::place() {
    const int h = height();
    const int w = static_cast<int>(h * _aspect);
    // A 16:9 camera in a card 70 high wants a width of 124. The comparison ends the recursion
    // through resizeEvent, and a card without height keeps its width instead of being fixed at 0.
    if (width() != w && h > 0) {
        setFixedWidth(w); // placed again by the resize
    }
    if (_noCamera) {
        _noCamera->setGeometry(rect());
        _noCamera->setPixmap(fitted(_noCameraPicture, size() * 3 / 4));
    }
    if (_camera) {
        _camera->setGeometry(rect());
    }
    if (_picture && _band) {
        // At height 70 the picture area takes 50 and the band the remaining 20; subtracting leaves
        // no gap from integer rounding. The picture is fitted into 25 x 50, from the stored
        // original each time, so repeated resizing does not blur it.
        const int pictureHeight = h * 5 / 7;
        _picture->setGeometry(0, 0, width(), pictureHeight);
        _picture->setPixmap(fitted(_cameraOffPicture, QSize(pictureHeight / 2, pictureHeight)));
        _band->setGeometry(0, pictureHeight, width(), h - pictureHeight);
        _label->setGeometry(_band->rect());
    }
}

} // namespace parlokit
