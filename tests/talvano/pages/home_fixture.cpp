/*
 * Puts a signed-in home page into a 425 by 900 window and gives tests the levers to drive it.
 * showHome gathers the overrides, builds the container, signs in and shows the page, so it runs
 * before the helpers that touch the window or refetch. Those helpers change a stored outcome or
 * some app state and then call settle, so a test can check the page straight after. Slot callbacks
 * only record into the fixture's members.
 */
#include "home_fixture.h"

namespace hometest {

void HomeTest::KeyRecorder::keyPressEvent(QKeyEvent* event) {
    keys << event->key();
    event->accept();
}

void HomeTest::SetUp() {
    AppStateTest::SetUp();
    talvano::setInstantAnimations(true);
    pbxrest::User user;
    user.pin = QStringLiteral("4711");
    userSettings = user;
}

void HomeTest::TearDown() {
    // The home page is a child of the window and goes with it, before the base class takes down
    // the state the page refers to. Without a showHome the pointer is null and the delete does
    // nothing.
    delete window;
    AppStateTest::TearDown();
}

talvano::HomePaneSlots HomeTest::paneSlots() {
    talvano::HomePaneSlots s;
    s.missedCalls = countOf(missedCallsCount);
    s.operatorQueue = countOf(operatorQueueCount);
    s.unreadChats = countOf(unreadChatsCount);
    s.refreshHistory = [this](platform::ProviderContainer&) { refreshed << QStringLiteral("history"); };
    s.refreshContacts = [this](platform::ProviderContainer&) { refreshed << QStringLiteral("contacts"); };
    s.rebuildOperatorBroker = [this](platform::ProviderContainer&) { ++brokerRebuilds; };
    return s;
}

void HomeTest::showHome(bool isOperator, const QString& lang, std::vector<platform::Override> extra) {
    // The lambda reads the member at each run and passes it by value, so a running fetch keeps its
    // own outcome while a test stores the next.
    extra.push_back(talvano::domainSettingsProvider.overrideWith(
        [this](platform::Ref&) { return decltype(settingsFetch)::run(settingsFetch); }));
    extra.push_back(talvano::zendraAuthProvider.overrideWith(
        [this](platform::Ref&) { return decltype(tokenFetch)::run(tokenFetch); }));
    // filledSlots has to be set before showHome, as it is read once here.
    extra.push_back(
        talvano::homePaneSlotsProvider.overrideWithValue(filledSlots ? *filledSlots : paneSlots()));
    // The main window's channels: the operator panel's pages make their controllers on them.
    extra.push_back(parlokit::pluginRegistrarProvider.overrideWithValue(
        static_cast<const platform::PluginRegistrar*>(&registrar)));
    makeContainer(std::move(extra));
    container->read(talvano::localizationsProvider)
        ->forWindow(talvano::TalvanoLocalizations::Window::main, lang);
    auto s = apptest::session(QStringLiteral("100"));
    s->isOperator = isOperator;
    s->userDisplayName = QStringLiteral("Анна Smith");
    signIn(s);
    // A failed ASSERT returns from showHome only; the calling test goes on, with home still unset.
    ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
    window = new KeyRecorder;
    window->resize(425, 900);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    home = new talvano::Home(
        *container, [this](const QString& path) { navigations << path; }, window);
    layout->addWidget(home);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle();
}

void HomeTest::settle() {
    // One pass is not enough: a handler may queue further work, and a fetch resumes a turn after
    // it starts.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void HomeTest::setPresence(const QString& text) {
    app().updatePresence(presence(text));
    settle();
}

QString HomeTest::shownPresence() {
    const auto p = appState().appPresence;
    return p ? p->statusText : QStringLiteral("null");
}

void HomeTest::moveOver(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

talvano::NeutralPane* HomeTest::neutral(QWidget* widget) {
    return dynamic_cast<talvano::NeutralPane*>(widget);
}

void HomeTest::fetchSettings(std::optional<pbxrest::DomainSettings> value, std::exception_ptr failure) {
    // Stored before the invalidation, since the rerun provider reads it.
    settingsFetch = {std::move(value), std::move(failure)};
    container->invalidate(talvano::domainSettingsProvider);
    settle();
}

void HomeTest::fetchToken(std::optional<pbxrest::SuccessfulAuthResponse> value, std::exception_ptr failure) {
    tokenFetch = {std::move(value), std::move(failure)};
    container->invalidate(talvano::zendraAuthProvider);
    settle();
}

QStringList HomeTest::takeAlerts() {
    QStringList out;
    for (auto* alert : window->findChildren<talvano::AlertDialog*>()) {
        // Skips alerts that were closed earlier but are still children of the window.
        if (!alert->isVisible())
            continue;
        const auto* title = alert->findChild<QLabel*>(QStringLiteral("alertTitle"));
        const auto* text = alert->findChild<QLabel*>(QStringLiteral("alertText"));
        out << (title ? title->text() : QString()) + QLatin1Char('|') + (text ? text->text() : QString());
        alert->close();
    }
    settle();
    return out;
}

} // namespace hometest
