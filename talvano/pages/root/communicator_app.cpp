#include "talvano/pages/root/communicator_app.h"

#include "platform/windows/window_controller.h"
#include "talvano/components/typeface.h"
#include "talvano/components/wheel_needs_focus.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/l10n/toolkit_translations.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/system_tray_provider.h"
#include "talvano/pages/root/find_call_id.h"
#include "talvano/pages/root/root_view_hooks.h"
#include "talvano/pages/root/talvano_material_theme.h"
#include "talvano/routes/get_routes.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings_providers.h"

#include "platform/async/spawn.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace talvano {

CommunicatorApp::CommunicatorApp(platform::ProviderContainer& container, WindowType windowType,
                                 std::unique_ptr<QWidget> page, QWidget* parent)
    : QWidget(parent), _container(container), _windowType(windowType),
      _localizations(container.read(localizationsProvider)) {
    setFocusPolicy(Qt::StrongFocus);
    new WheelNeedsFocus(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    if (windowType == WindowType::main) {
        _router = std::make_unique<platform::Router>(container.logger(), getRoutes(container));
        layout->addWidget(&_router->view());
        _router->start(routes::initial);
        // The change arrives inside the signal of the widget that made it (the language
        // combo box): the pages may delete their children on the new language, so the
        // rebuild waits until that signal has returned.
        _langCode =
            container.listen(langCodeProvider, [this](const std::optional<QString>&,
                                                      const std::optional<QString>&) { scheduleBuild(); });
    } else if (page) {
        _page = page.release();
        layout->addWidget(_page);
        // The page was made before its window had a language: it reads its texts again.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(_page, &change);
    }
}

CommunicatorApp::~CommunicatorApp() {
    _langCode = {};
    // The pages go before the container references they hold.
    _router.reset();
}

void CommunicatorApp::scheduleBuild() {
    if (_buildScheduled) {
        return;
    }
    _buildScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _buildScheduled = false;
            platform::guarded(_container.logger(), QStringLiteral("language change"), [this] { build(); });
        },
        Qt::QueuedConnection);
}

void CommunicatorApp::build() {
    const bool main = _windowType == WindowType::main;
    if (main && _container.read(settingsBoxProvider)) {
        _container.read(settingsProvider)->setDesign(Design::korvel);
    } else {
        _container.read(iconStorageProvider)->setDesign();
        _container.read(designStorageProvider)->setDesign();
    }
    applyDesignTypeface(_container.read(designStorageProvider)->textStyles().design());
    _localizations->forWindow(main ? TalvanoLocalizations::Window::main
                                   : TalvanoLocalizations::Window::secondary,
                              main ? _container.read(langCodeProvider) : std::nullopt);
    setLocale(QLocale(_localizations->localeName()));
    if (main) {
        if (!_toolkit) {
            _toolkit = std::make_unique<ToolkitTranslations>();
        }
        if (!_toolkit->use(_localizations->localeName())) {
            _container.logger().warning(QStringLiteral("no toolkit translations for ") +
                                        _localizations->localeName());
        }
        if (platform::WindowController* window = _container.read(mainWindowControllerProvider)) {
            window->setTitle(_localizations->talvano());
        }
    }
    // A chat window keeps the toolkit's own look.
    setStyleSheet(_windowType == WindowType::chat
                      ? QString()
                      : talvanoMaterialStyleSheet(_container.read(designStorageProvider)->colors()));

    if (main && _container.contains(systemTrayProvider)) {
        _container.read(systemTrayProvider)->retranslate(*_localizations);
    }
    // Pages read their texts again. The toolkit hands the event on to every child after its
    // parent has handled it, so a page that replaces its children on the new language has
    // them in place before they are reached; one event at the top reaches each widget once.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(this, &change);
}

bool CommunicatorApp::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !_firstFrameSeen && _windowType == WindowType::main) {
        _firstFrameSeen = true;
        // Once the first frame is on the screen, not inside its painting.
        QTimer::singleShot(0, this, [this] {
            platform::guarded(_container.logger(), QStringLiteral("first-frame start-up"), [this] {
                if (const auto hook = _container.read(firstFrameHookProvider); hook.afterFirstFrame) {
                    hook.afterFirstFrame();
                }
            });
        });
    }
    return QWidget::event(event);
}

void CommunicatorApp::keyPressEvent(QKeyEvent* event) {
    // Keys a focused widget did not take arrive here.
    if (_windowType == WindowType::main && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            platform::guarded(_container.logger(), QStringLiteral("answering with Enter"),
                              [this] { answerRingingCall(_container); });
            event->accept();
            return;
        case Qt::Key_Escape:
            platform::guarded(_container.logger(), QStringLiteral("hanging up with Escape"),
                              [this] { hangUpCurrentCall(_container); });
            event->accept();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace talvano
