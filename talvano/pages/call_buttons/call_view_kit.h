#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "parlokit/models/call.h"
#include "platform/state/state.h"
#include "talvano/icons/icon_storage.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/models/contact_type.h"
#include "talvano/state/app_state_services.h"
#include "talvano/styles/base_colors.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace talvano {

// What the call views draw with: the window's colours, icons and texts.
struct CallViewKit {
    Design design;
    const BaseColors& colors;
    const IconStorage& icons;
    std::shared_ptr<TalvanoLocalizations> texts;
};

// The kit of the container's window; installs the design sets if the theme has not yet.
CallViewKit callViewKit(platform::ProviderContainer& container);

// The 16x16 picture of a contact's kind in the text colour, or none without a kind.
QWidget* contactKindIcon(const CallViewKit& kit, std::optional<ContactType> type, QWidget* parent);

// The call's record, or none when the engine no longer lists the call.
std::optional<parlokit::Call> callRecord(platform::ProviderContainer& container, const QString& callId);

// Sends the key as DTMF once for every active call that is talking (the engine picks the
// call itself, so each talking call gets one send).
void playDtmfToCurrentCalls(platform::ProviderContainer& container, const QString& key);

// The domain of the signed-in user ("???" while signed out).
QString signedInDomainName(platform::ProviderContainer& container);

// The far end for a typed number, looked up in the contact caches.
CallDetails callDetailsForNumber(platform::ProviderContainer& container, const QString& number);

// The screen a view belongs to, for the alerts of call placement: an alert over the
// view's window. Does nothing once the view is gone.
class WidgetScreenContext final : public ScreenContext {
public:
    WidgetScreenContext(QWidget* view, platform::ProviderContainer& container);
    const TalvanoLocalizations& localizations() const override { return *_texts; }
    void simpleAlert(AlertType type, const QString& title, const QString& text) override;

private:
    QPointer<QWidget> _view;
    platform::ProviderContainer& _container;
    std::shared_ptr<TalvanoLocalizations> _texts;
};

} // namespace talvano
