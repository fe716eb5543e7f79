/*
 * Turns the call screen's roles into the options of the library's call view and builds that view.
 * Unset builder roles become callbacks that return null, and the widgets are made without a
 * parent, for the view to take. If the constructor throws, the failure is logged and the same
 * roles go to the plain view instead.
 */
#include "talvano/pages/call_screen/video_call_view.h"

#include "parlokit/views/call_view.h"
#include "platform/async/spawn.h"

#include <QPointer>

namespace talvano {

QWidget* videoCallView(platform::ProviderContainer& container, const CallViewRoles& roles, QWidget* parent) {
    parlokit::CallViewOptions options;
    options.id = roles.id;
    // The builder is copied into the callback, because roles is only a reference and the view can
    // call back after this function has returned.
    options.actionButtonBuilder = [builder = roles.builder](parlokit::ActionType action,
                                                            const parlokit::ActionButtonInput& input) {
        return builder ? builder(nullptr, action, input.isActivated, input.performAction, input.performingAction,
                                 input.state)
                       : nullptr;
    };
    options.onAction = roles.onAction;
    options.noVideoBuilder = [column = roles.informationColumn](const QString& callId) -> QWidget* {
        return column ? column(nullptr, callId) : nullptr;
    };
    options.cameraOffPicture = roles.cameraOff.pixmap(QColor(Qt::white), BoxFit::contain, 24, 24);
    options.noCameraPicture = options.cameraOffPicture;
    // The guarded pointer turns null if the header dies with a half-built view, which makes the
    // delete in the handler a no-op instead of a second delete.
    const QPointer<QWidget> header = roles.header ? roles.header(nullptr) : nullptr;
    options.header = header.data();
    options.headerColor = roles.headerColor;
    options.selfLabel = roles.meLabel;
    options.cameraLabel = roles.myCameraLabel;
    try {
        return new parlokit::CallView(container, std::move(options), parent);
    } catch (...) {
        // The call ended while the screen was being built.
        platform::logFailure(container.logger(), QStringLiteral("call view"), std::current_exception());
        delete header.data(); // unless the half-built view took it along
        return plainCallView(container, roles, parent);
    }
}

} // namespace talvano
