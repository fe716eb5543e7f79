// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "login_screens.h"

#include "platform/async/virtual_timer_factory.h"
#include "platform/state/state.h"
#include "talvano/models/engine_instance.h"
#include "talvano/pages/login/captcha.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/login/login_text_field.h"
#include "talvano/pages/root/talvano_material_theme.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/styles/design_storage.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace screens {

namespace {

class LoginContainerHolder : public QObject {
public:
    LoginContainerHolder(std::unique_ptr<platform::ProviderContainer> container, QObject* parent)
        : QObject(parent), _container(std::move(container)) {}

private:
    std::unique_ptr<platform::ProviderContainer> _container;
};

// The sign-in page of a signed-out main window in the screen's language and look.
talvano::Login* signInPage(ScreenContext& context) {
    // Static, so the logger outlives every container made with it.
    static platform::NullLogger log;
    auto instance = std::make_shared<talvano::EngineInstance>();
    instance->packageInfo = talvano::PackageInfo{QStringLiteral("1.0.0")};
    std::vector<platform::Override> overrides;
    overrides.push_back(talvano::langCodeProvider.overrideWithValue(std::optional<QString>(context.lang)));
    overrides.push_back(talvano::engineInstanceProvider.overrideWithValue(instance));
    auto container = std::make_unique<platform::ProviderContainer>(log, context.timers, overrides);
    // Texts, icons and design are loaded before the page is made, and the design before the style
    // sheet, which is built from its colors.
    container->read(talvano::localizationsProvider)->load(talvano::AppLocale{context.lang, {}, {}});
    container->read(talvano::iconStorageProvider)->setDesign();
    container->read(talvano::designStorageProvider)->setDesign();
    context.window->setStyleSheet(
        talvano::talvanoMaterialStyleSheet(container->read(talvano::designStorageProvider)->colors()));
    auto* layout = new QVBoxLayout(context.window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new talvano::Login(*container, talvano::Login::Options{}, {}, context.window);
    layout->addWidget(page);
    // Added to the window after the page: Qt deletes children in the order they were added, so the
    // page is gone before the container it refers to.
    new LoginContainerHolder(std::move(container), context.window);
    // The window owns the page; callers get the pointer only to fill in fields and start the
    // attempt.
    return page;
}

void passTime(ScreenContext& context, std::chrono::milliseconds time) {
    // Moves virtual time on without waiting. With another kind of timer factory this does nothing,
    // and the timers run at their own pace.
    if (auto* virtualTimers = dynamic_cast<platform::VirtualTimerFactory*>(&context.timers)) {
        virtualTimers->advance(time);
    }
}

// A captcha picture as a server sends one: digits on a noisy background.
QString captchaPicture() {
    QImage image(200, 75, QImage::Format_RGB32);
    image.fill(QColor(0xEE, 0xEE, 0xF4));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x99, 0x99, 0xBB), 2));
    // Twelve lines, x from 0 to 187, each mirrored from top to bottom: x = 17 runs from (17, 0) to
    // (183, 75). They all cross in the middle, behind the digits.
    for (int x = 0; x < 200; x += 17) {
        painter.drawLine(x, 0, 200 - x, 75);
    }
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x30, 0x30, 0x60));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("4 7 1 1"));
    // Ends the drawing before the image is read for saving.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. The string carries the whole
    // picture, with nothing left to fetch.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

void signInEmptyScreen(ScreenContext& context) {
    signInPage(context);
}

void signInErrorScreen(ScreenContext& context) {
    talvano::Login* page = signInPage(context);
    page->domainField()->setText(QStringLiteral("demo.vats.test"));
    // Only the domain is filled in, so the attempt is made with an empty user name and password.
    page->auth();
}

void signInCaptchaScreen(ScreenContext& context) {
    talvano::Login* page = signInPage(context);
    page->domainField()->setText(QStringLiteral("demo.vats.test"));
    page->usernameField()->setText(QStringLiteral("demo"));
    page->passwordField()->setText(QStringLiteral("secret"));
    // The picture is handed to the captcha directly, without a call to auth(), so the screen needs
    // no server reply.
    page->captcha()->setImage(captchaPicture());
    // Lets timers that fall due within 300 ms of setting the captcha fire before the picture is
    // taken.
    passTime(context, std::chrono::milliseconds(300));
}

} // namespace screens
