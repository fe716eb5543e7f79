/*
 * Round call buttons that enable themselves from provider state. The make-call types use fixed
 * details or follow the dial number, while the others follow the list of active calls, from which
 * onActiveCalls picks a target. The answer types add a second watch, set by bindCall, on the state
 * of that target. These watches end in setDisabled, and press() checks the resulting flag before
 * it acts on the target or the details.
 */
#include "talvano/pages/call_buttons/call_batch_control_button.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/call_providers.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/interface_state_holders.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace talvano {

namespace {

SvgGenImage pictureOf(CallBatchControlButtonType type, const IconStorage& icons) {
    switch (type) {
    case CallBatchControlButtonType::answerAudio:
    case CallBatchControlButtonType::makeCallAudio:
        return icons.x64().rbCallAudio();
    case CallBatchControlButtonType::answerVideo:
    case CallBatchControlButtonType::makeCallVideo:
        return icons.x64().rbCallVideo();
    case CallBatchControlButtonType::hangup:
        break;
    }
    // Hang-up leaves the switch to share this return, which also gives a result for a value
    // outside the enum. Without a default label, compilers can warn when a new type is not
    // handled.
    return icons.x64().rbCallHangup();
}

bool isCallType(CallBatchControlButtonType type) {
    return type == CallBatchControlButtonType::makeCallAudio ||
           type == CallBatchControlButtonType::makeCallVideo;
}

} // namespace

CallBatchControlButton::CallBatchControlButton(platform::ProviderContainer& container,
                                               CallBatchControlButtonType type,
                                               std::optional<CallDetails> details,
                                               std::optional<QString> callId, QWidget* parent)
    : QWidget(parent), _container(container), _type(type), _details(std::move(details)),
      _callId(std::move(callId)), _picture(pictureOf(type, callViewKit(container).icons)),
      _screen(std::make_unique<WidgetScreenContext>(this, container)) {
    setFixedSize(pictureSize, pictureSize);
    setCursor(Qt::PointingHandCursor);
    if (isCallType(_type)) {
        // Given details do not change, so the button is enabled for good and needs no watch.
        if (_details) {
            setDisabled(false);
        } else {
            _watch.watch(dialNumberProvider,
                         [this](const QString& number) { setDisabled(number.isEmpty()); });
        }
        return;
    }
    _watch.watch(
        parlokit::appCallStateProvider, [](const parlokit::AppCallState& s) { return s.activeCalls; },
        [this](const QStringList& active) { onActiveCalls(active); });
}

// Defined here because the header only forward-declares WidgetScreenContext, and unique_ptr needs
// the complete type to delete it.
CallBatchControlButton::~CallBatchControlButton() = default;

void CallBatchControlButton::onActiveCalls(const QStringList& active) {
    // A call id given at construction wins over the list. Without one, active calls [a, b] give a,
    // and once a has left the list the target becomes b.
    std::optional<QString> target = _callId;
    if (!target && !active.isEmpty()) {
        target = active.first();
    }
    if (_type == CallBatchControlButtonType::hangup) {
        _target = target;
        // A fixed id can name a call that is not active: with id c and active calls [a, b] the
        // button is disabled.
        setDisabled(!target || !active.contains(*target));
        return;
    }
    // A list change that keeps the same target leaves the running state watch alone. With no call
    // at the start both sides are empty, and the button keeps its initial disabled state.
    if (target != _target) {
        bindCall(target);
    }
}

void CallBatchControlButton::bindCall(const std::optional<QString>& id) {
    // The old watch goes first, so that the previous call can no longer enable or disable the
    // button.
    _callWatch.clear();
    _target = id;
    setDisabled(true);
    // The button is already disabled here, so it stays so for a call whose record has gone.
    if (!id || !callRecord(_container, *id)) {
        return;
    }
    // Enabled only while the call is incoming; answering it, here or elsewhere, disables the
    // button again.
    _callWatch.watch(
        parlokit::callControllerProvider(*id), [](const parlokit::Call& c) { return c.callState; },
        [this](const parlokit::CallState& state) { setDisabled(state != parlokit::CallState::incoming); });
}

// Hides QWidget::setDisabled and leaves Qt's own enabled flag untouched; isDisabled() reports
// _disabled.
void CallBatchControlButton::setDisabled(bool disabled) {
    if (_disabled == disabled) {
        return;
    }
    _disabled = disabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
    setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void CallBatchControlButton::press() {
    // press() is public and can be called without a mouse event, so it checks the flag itself.
    if (_disabled) {
        return;
    }
    const QString account = parlokit::fixedAccountId();
    switch (_type) {
    case CallBatchControlButtonType::makeCallAudio:
    case CallBatchControlButtonType::makeCallVideo: {
        // The dial number is read at the moment of the press, so the lookup uses what is typed by
        // then.
        const CallDetails details =
            _details ? *_details : callDetailsForNumber(_container, _container.read(dialNumberProvider));
        (void)_container.notifier(appStateControllerProvider)
            .placeCall(details, _screen.get(), _type == CallBatchControlButtonType::makeCallVideo);
        return;
    }
    case CallBatchControlButtonType::hangup:
        if (_target) {
            (void)parlokit::CallController::hangUp(account, *_target);
        }
        return;
    case CallBatchControlButtonType::answerAudio:
    case CallBatchControlButtonType::answerVideo: {
        if (!_target) {
            return;
        }
        // A copy keeps the id the same for all the steps below, even if a watch callback changes
        // _target meanwhile.
        const QString id = *_target;
        const auto media = parlokit::CallController::currentMediaList(account, id);
        // Both answer types accept with the same media list. Video differs by the operation stored
        // for the established call, which is set before accepting so that it is in place when the
        // call connects.
        if (_type == CallBatchControlButtonType::answerVideo) {
            _container.notifier(parlokit::callControllerProvider, id)
                .setEstablishedOperation(parlokit::CallEstablishedOperation::turnOnVideo);
        }
        (void)parlokit::CallController::acceptWithMedia(account, id, media);
        return;
    }
    }
}

void CallBatchControlButton::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, so letting go outside the button
    // cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        press();
    }
}

void CallBatchControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(rect(), _picture.pixmap(std::nullopt, BoxFit::contain, width(), height(), false,
                                               devicePixelRatioF()));
    if (_disabled) {
        painter.setPen(Qt::NoPen);
        // An alpha of 150 out of 255 lets about 41% of the picture show through the grey.
        painter.setBrush(QColor(128, 128, 128, 150));
        painter.drawEllipse(rect());
    }
}

BatchControlButtonsMainRow::BatchControlButtonsMainRow(platform::ProviderContainer& container,
                                                       QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(60);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    for (const auto type : {CallBatchControlButtonType::makeCallAudio,
                            CallBatchControlButtonType::makeCallVideo, CallBatchControlButtonType::hangup}) {
        auto* button = new CallBatchControlButton(container, type, std::nullopt, std::nullopt, this);
        // Replaces the 64 px size set by the button's constructor, which would not fit the 60 px
        // row.
        button->setFixedSize(56, 56);
        row->addWidget(button);
        row->addStretch();
    }
}

// Gives null for a type the row does not hold, such as answerAudio.
CallBatchControlButton* BatchControlButtonsMainRow::button(CallBatchControlButtonType type) const {
    for (auto* b : findChildren<CallBatchControlButton*>()) {
        if (b->type() == type) {
            return b;
        }
    }
    return nullptr;
}

} // namespace talvano
