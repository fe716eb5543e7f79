// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "shell_screens.h"

#include "platform/state/state.h"
#include "talvano/models/engine_instance.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/routes/route_pages.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/interface_state_holders.h"

#include <QObject>
#include <QVBoxLayout>

#include <memory>

namespace screens {

namespace {

// Keeps a container until the window's widgets that use it are gone: made after them,
// it is destroyed after them.
class ContainerHolder : public QObject {
public:
    ContainerHolder(std::unique_ptr<platform::ProviderContainer> container, QObject* parent)
        : QObject(parent), _container(std::move(container)) {}

private:
    std::unique_ptr<platform::ProviderContainer> _container;
};

// A signed-out main window's container in the screen's language.
std::unique_ptr<platform::ProviderContainer> signedOutContainer(ScreenContext& context) {
    static platform::NullLogger log;
    std::vector<platform::Override> overrides;
    overrides.push_back(talvano::langCodeProvider.overrideWithValue(std::optional<QString>(context.lang)));
    // the version in the title bar, as the started application knows it
    auto instance = std::make_shared<talvano::EngineInstance>();
    instance->packageInfo = talvano::PackageInfo{QStringLiteral("1.0.0")};
    overrides.push_back(talvano::engineInstanceProvider.overrideWithValue(instance));
    return std::make_unique<platform::ProviderContainer>(log, context.timers, overrides);
}

QVBoxLayout* fill(QWidget* window) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

void signInPageScreen(ScreenContext& context) {
    auto container = signedOutContainer(context);
    fill(context.window)->addWidget(talvano::loginPage(*container).release());
    new ContainerHolder(std::move(container), context.window);
}

void rootViewSignedOutScreen(ScreenContext& context) {
    auto container = signedOutContainer(context);
    fill(context.window)->addWidget(new talvano::CommunicatorApp(*container, talvano::WindowType::main));
    new ContainerHolder(std::move(container), context.window);
}

} // namespace screens
