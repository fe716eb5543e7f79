/*
 * Turns the container's state into what the call views use: a drawing kit, call records, far-end
 * details and alerts. callRecord converts the not-found exception into an empty optional, and
 * playDtmfToCurrentCalls relies on that to skip calls that have gone.
 */
#include "talvano/pages/call_buttons/call_view_kit.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/call_not_found_exception.h"
#include "parlokit/providers/call_providers.h"
#include "talvano/components/simple_alert.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/utils/contact_icon.h"

namespace talvano {

// The kit holds references to the colours and icons, so it must not be kept longer than the
// container.
CallViewKit callViewKit(platform::ProviderContainer& container) {
    const auto design = installedDesign(container);
    const auto icons = installedIcons(container);
    // The storages live as long as the container.
    return CallViewKit{design->colors().design(), design->colors(), *icons,
                       container.read(localizationsProvider)};
}

QWidget* contactKindIcon(const CallViewKit& kit, std::optional<ContactType> type, QWidget* parent) {
    const auto kind = getContactIconInternal(type, kit.icons.x16());
    return kind ? kind->svg(kit.colors.text(), BoxFit::contain, 16, 16, false, parent) : nullptr;
}

std::optional<parlokit::Call> callRecord(platform::ProviderContainer& container, const QString& callId) {
    try {
        // Only the not-found exception becomes an empty result; others pass on to the caller.
        return container.read(parlokit::callControllerProvider, callId);
    } catch (const parlokit::CallNotFoundException&) {
        return std::nullopt;
    }
}

void playDtmfToCurrentCalls(platform::ProviderContainer& container, const QString& key) {
    // The loop runs over its own copy of the list, so a change to the active calls meanwhile does
    // not disturb it.
    const QStringList active = container.read(parlokit::appCallStateProvider).activeCalls;
    for (const QString& id : active) {
        const auto call = callRecord(container, id);
        if (call && call->callState == parlokit::CallState::current) {
            parlokit::CallController::playDTMF(key);
        }
    }
}

QString signedInDomainName(platform::ProviderContainer& container) {
    return container.read(domainProvider).domainName;
}

CallDetails callDetailsForNumber(platform::ProviderContainer& container, const QString& number) {
    const QString domain = signedInDomainName(container);
    const auto contacts = container.read(appStateServicesProvider).contacts;
    // Without a contacts service the number still gets details, marked unknown, so a call can be
    // placed.
    return contacts ? contacts->searchCallDetails(number, domain) : CallDetails::unknown(number, domain);
}

WidgetScreenContext::WidgetScreenContext(QWidget* view, platform::ProviderContainer& container)
    : _view(view), _container(container), _texts(container.read(localizationsProvider)) {}

void WidgetScreenContext::simpleAlert(AlertType type, const QString& title, const QString& text) {
    // The QPointer turns null when the view is destroyed.
    if (!_view) {
        return;
    }
    const CallViewKit kit = callViewKit(_container);
    // The namespace prefix is needed, as the plain name would find this method. An empty text is
    // passed as no text.
    talvano::simpleAlert(_view->window(),
                         AlertKit{_texts.get(), &kit.icons.x16(), AlertStyle::of(kit.design)}, type, title,
                         text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

} // namespace talvano
