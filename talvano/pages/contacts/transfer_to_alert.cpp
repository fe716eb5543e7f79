/*
 * Shows a dialog with one card per active call and, on a click, transfers that call to a group's
 * extension. The chooser follows the list of active call ids and adds, drops and reorders cards to
 * match, while a card follows its own call's details and talk time. A click travels from the card
 * through the chooser to the callback made in transferToAlert(), which closes the dialog first and
 * then asks for the transfer.
 */
#include "talvano/pages/contacts/transfer_to_alert.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/call_providers.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/simple_alert.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/contacts/contact_paint.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/utils/contact_icon.h"
#include "talvano/utils/format_helpers.h"
#include "talvano/utils/number_conversion.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace talvano {

namespace {

// One card: watches its call, so the talk time runs and the name follows the details.
class CallCard : public QPushButton {
public:
    CallCard(platform::ProviderContainer& container, const QString& id, QWidget* parent)
        : QPushButton(parent), _watch(this, container) {
        const CallViewKit kit = callViewKit(container);
        setObjectName(id);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(40);
        setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 6px 10px; background: white; "
                           "border: 1px solid %1; border-radius: 4px; color: %2; }"
                           "QPushButton:hover { border-color: %3; }")
                .arg(kit.colors.border().name(), kit.colors.text().name(), kit.colors.primary().name()));
        // The callback outlives kit, a local of this constructor, so it takes a copy of the colour
        // but only a pointer to the icon set; that set has to outlive the card.
        const icons::x16x16* icons = &kit.icons.x16();
        const QColor text = kit.colors.text();
        _watch.watch(callDetailsProvider(id), [this, icons, text](const CallDetails& d) {
            _name = d.contact.displayName;
            // A contact type without an icon leaves the button's icon as it is.
            if (const auto icon = getContactIconInternal(d.contact.contactType, *icons)) {
                setIcon(QIcon(cachedPicture(*icon, text, QSize(16, 16))));
            }
            refresh();
        });
        _watch.watch(
            parlokit::callControllerProvider(id), [](const parlokit::Call& c) { return c.talkSecs; },
            [this](int secs) {
                _secs = secs;
                refresh();
            });
    }

private:
    // Name and seconds arrive through separate watches, so each callback stores its part and the
    // label is rebuilt from both, whichever came first.
    void refresh() { setText(_name + QStringLiteral("   ") + printDuration(std::chrono::seconds(_secs))); }

    QString _name;
    int _secs = 0;
    platform::ViewWatch _watch;
};

} // namespace

CallChooser::CallChooser(platform::ProviderContainer& container,
                         std::function<void(const QString&)> onSelected, QWidget* parent)
    : QWidget(parent), _container(container), _onSelected(std::move(onSelected)) {
    setObjectName(QStringLiteral("callChooser"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(240);
    // The cards lie on the dialog itself: no box of their own, and none at all without calls.
    scroll->viewport()->setAutoFillBackground(false);
    _scroll = scroll;
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    _column = new QVBoxLayout(list);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(6);
    // The stretch takes the spare height, so a few cards sit together at the top. showCalls()
    // inserts at indexes below the number of calls, which keeps the stretch last.
    _column->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll);
    _watch.watch(
        parlokit::appCallStateProvider, [](const parlokit::AppCallState& s) { return s.activeCalls; },
        [this](const QStringList& ids) { showCalls(ids); });
}

// Walks _ids because the map is sorted by key, not by call order. No pointer is null: showCalls()
// makes the card for an id before it stores the list.
QList<QPushButton*> CallChooser::entries() const {
    QList<QPushButton*> out;
    for (const QString& id : _ids) {
        out << _cards.value(id);
    }
    return out;
}

// Reuses the card of a call that stays, so its watches go on undisturbed. From [a, b] to [b, c], a
// is deleted, b is kept and c is created; then b goes to index 0 and c to index 1. The ids have to
// be distinct, as one id has one card.
void CallChooser::showCalls(const QStringList& ids) {
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (!ids.contains(it.key())) {
            delete it.value();
            it = _cards.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < ids.size(); ++i) {
        const QString id = ids[i];
        if (!_cards.contains(id)) {
            auto* card = new CallCard(_container, id, _column->parentWidget());
            connect(card, &QPushButton::clicked, this, [this, id] {
                if (_onSelected) {
                    _onSelected(id);
                }
            });
            _cards.insert(id, card);
        }
        // Runs for kept cards too: the layout takes a widget it already holds out of its old place
        // before inserting it, so this also reorders.
        _column->insertWidget(i, _cards.value(id));
    }
    _ids = ids;
    _scroll->setVisible(!ids.isEmpty());
}

AlertDialog* transferToAlert(QWidget* window, platform::ProviderContainer& container,
                             std::optional<ContactGroup> group) {
    const CallViewKit kit = callViewKit(container);
    const AlertStyle style = AlertStyle::of(kit.design);
    // The button callbacks are made before the dialog they close, so they share a holder that is
    // filled once the dialog exists. Its QPointer turns null when the dialog is destroyed, which
    // the callbacks check before closing.
    auto dialog = std::make_shared<QPointer<AlertDialog>>();
    // The group is copied into the callback, but the container is held by reference and must
    // outlive the dialog.
    auto* chooser = new CallChooser(container, [dialog, group, &container](const QString& callId) {
        if (*dialog) {
            (*dialog)->close();
        }
        // Without a group or a pin, choosing a call just closes the dialog.
        if (!group || !group->groupPin) {
            return;
        }
        // As the call screen's blind transfer: the group's extension in the user's domain.
        if (const auto target =
                callTargetUri(QString::number(*group->groupPin), signedInDomainName(container))) {
            (void)parlokit::CallController::transfer(parlokit::fixedAccountId(), callId, *target);
        }
    });
    auto* cancel = dialogButton(
        kit.colors.primary(),
        [dialog] {
            if (*dialog) {
                (*dialog)->close();
            }
        },
        kit.texts->cancel());
    cancel->setObjectName(QStringLiteral("transferCancel"));
    AlertContent content;
    content.picture = getAlertImage(&kit.icons.x16(), AlertType::info);
    content.title = kit.texts->contactsChooseCallToTransfer();
    content.content = chooser;
    content.buttons = {cancel};
    auto* alert = new AlertDialog(window, style, std::move(content));
    *dialog = alert;
    alert->open();
    return alert;
}

} // namespace talvano
