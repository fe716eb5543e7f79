#pragma once

// The provider container of a main window as the screens show it: the design and icons set
// and the main window's texts in the screen's language; the screen adds its own session.

#include "platform/state/state.h"
#include "screen_registry.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"

#include <QObject>

#include <memory>
#include <vector>

namespace screens {

inline std::unique_ptr<platform::ProviderContainer>
mainWindowContainer(ScreenContext& context, const std::vector<platform::Override>& overrides) {
    static platform::NullLogger log;
    auto container = std::make_unique<platform::ProviderContainer>(log, context.timers, overrides);
    container->read(talvano::designStorageProvider)->setDesign();
    container->read(talvano::iconStorageProvider)->setDesign();
    container->read(talvano::localizationsProvider)
        ->forWindow(talvano::TalvanoLocalizations::Window::main, context.lang);
    return container;
}

// Keeps a screen's container alive exactly as long as the window that shows it.
class WindowContainerHolder : public QObject {
public:
    WindowContainerHolder(std::unique_ptr<platform::ProviderContainer> container, QObject* parent)
        : QObject(parent), _container(std::move(container)) {}

private:
    std::unique_ptr<platform::ProviderContainer> _container;
};

} // namespace screens
