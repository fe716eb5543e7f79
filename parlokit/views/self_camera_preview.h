#pragma once

#include "platform/state/provider_container.h"
#include "platform/state/view_watch.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QLabel>

namespace parlokit {

class TextureView;

// The local camera in the call view's header, or its placeholder; a card as high as it is
// given, as wide as the camera's aspect ratio wants (4:3 until the camera shows).
class SelfCameraPreview : public QWidget {
    Q_OBJECT
public:
    SelfCameraPreview(platform::ProviderContainer& container, bool cameraOn, QString cameraLabel,
                      QPixmap cameraOffPicture, QPixmap noCameraPicture, QWidget* parent = nullptr);

    void setCameraOn(bool cameraOn);
    bool cameraOn() const { return _cameraOn; }
    double aspectRatio() const { return _aspect; }
    // What the card holds now (one of them).
    TextureView* cameraView() const { return _camera; }
    QLabel* placeholderPicture() const { return _picture; }
    QLabel* placeholderLabel() const { return _label; }
    QLabel* noCameraPicture() const { return _noCamera; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();

    platform::ProviderContainer& _container;
    platform::ViewWatch _watch;
    platform::ViewWatch _rendererWatch;
    bool _cameraOn;
    QString _cameraLabel;
    QPixmap _cameraOffPicture;
    QPixmap _noCameraPicture;
    QString _device;
    double _aspect = 4.0 / 3.0;
    QPointer<TextureView> _camera;
    QPointer<QLabel> _picture;
    QPointer<QWidget> _band;
    QPointer<QLabel> _label;
    QPointer<QLabel> _noCamera;
};

} // namespace parlokit
