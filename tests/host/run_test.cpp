// The whole program in this process: host plug-ins, the application library's entry, the
// store, the engine stand-in through its real loading path, and the main window's end.
#include "host/register_all_plugins.h"
#include "parlokit/bindings/app_client_controller.h"
#include "platform/json/ordered_json.h"
#include "platform/store/key_file_provider.h"
#include "platform/store/store.h"
#include "support/test_env.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/main/app_entry.h"
#include "talvano/pages/root/communicator_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace {

QWidget* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QStringLiteral("Талвано")) {
            return widget;
        }
    }
    return nullptr;
}

// What the test sees of the running program, from the event loop.
class Watcher : public QObject {
public:
    Watcher() { _sinceForeignTimer.start(); }

    bool shown = false;
    std::optional<bool> engineRanAtShow;
    int timerEventsWhileIdle = -1;
    QList<QObject*> ownTimers;
    bool counting = false;
    int counted = 0;
    // Who woke the loop by a timer: while counting, everyone; otherwise the last one.
    QStringList woken;

    qint64 quietMs() const { return _sinceForeignTimer.elapsed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == mainWindow() && !shown) {
            shown = true;
            engineRanAtShow = parlokit::AppClientController::hasClient();
        }
        if (event->type() == QEvent::Timer && !ownTimers.contains(watched)) {
            _sinceForeignTimer.restart();
            const QString who =
                QStringLiteral("%1 \"%2\"")
                    .arg(QString::fromLatin1(watched->metaObject()->className()), watched->objectName());
            if (counting) {
                ++counted;
                woken << who;
            } else {
                woken = QStringList{who};
            }
        }
        return false;
    }

private:
    QElapsedTimer _sinceForeignTimer;
};

} // namespace

TEST(Run, StartsSignedOutAtTheSignInRouteIdlesAndEndsThroughAppExit) {
    const QString support = testsupport::freshDir(QStringLiteral("support"));
    {
        // Info lines too, so the log shows the application's end.
        platform::NullLogger log;
        auto earlier = platform::Store::open(support + QStringLiteral("/persist"), log);
        ASSERT_TRUE(earlier->openBox(QStringLiteral("settings")).put(QStringLiteral("logLevel"), 4));
    }
    std::optional<int> exitStatus;
    talvano::AppHooks hooks;
    hooks.registerPlugins = host::registerAllPlugins;
    hooks.applicationSupport = support;
    hooks.storeKeys = [](const talvano::AppData& folders, platform::Logger& log) {
        return std::make_unique<platform::KeyFileProvider>(folders.appData + QStringLiteral("/keys/k"), log);
    };
    hooks.exit = [&exitStatus](int status) {
        exitStatus = status;
        QCoreApplication::exit(status);
    };

    Watcher watcher;
    qApp->installEventFilter(&watcher);
    QString route;
    bool engineRunning = false;
    bool overlayGone = false;
    // Checks from the loop; bounded, so a program that never gets there still ends.
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QTimer idle;
    idle.setSingleShot(true);
    watcher.ownTimers = {&poll, &idle};
    // Without a session bus the first sign-in page says that desktop notifications cannot work;
    // the user closes that alert before the program idles.
    bool noticeClosed = false;
    const auto closeNotice = [](QWidget* window) {
        for (auto* alert : window->findChildren<talvano::AlertDialog*>()) {
            if (!alert->isVisible()) {
                continue;
            }
            for (auto* button : alert->findChildren<QPushButton*>()) {
                if (button->objectName() != QStringLiteral("alertClose")) {
                    button->click();
                    return true;
                }
            }
        }
        return false;
    };
    std::optional<qint64> readyAt;
    bool settled = false;
    poll.callOnTimeout([&] {
        const bool late = waited.elapsed() > 20000;
        QWidget* window = mainWindow();
        if (!readyAt) {
            if (window && !noticeClosed) {
                noticeClosed = closeNotice(window);
            }
            auto* root = window ? window->findChild<talvano::CommunicatorApp*>() : nullptr;
            const bool ready = noticeClosed && root && root->router() &&
                               parlokit::AppClientController::hasClient() &&
                               !window->findChild<QWidget*>(QStringLiteral("loadingOverlay"))->isVisible();
            if (ready) {
                readyAt = waited.elapsed();
                route = root->router()->location();
                engineRunning = true;
                overlayGone = true;
            }
        }
        // What was moving when the alert closed ends first: the animation driver, for one, ticks
        // once more after its last animation stops. A loop that never quiets fails here.
        settled = readyAt && waited.elapsed() - *readyAt >= 250 && watcher.quietMs() >= 250;
        if (!settled && !late) {
            return;
        }
        poll.stop();
        if (!settled) {
            QCoreApplication::exit(3);
            return;
        }
        // A second of idle: nothing of ours may wake the loop by a timer.
        watcher.counting = true;
        idle.start(1000);
    });
    idle.callOnTimeout([&] {
        watcher.counting = false;
        watcher.timerEventsWhileIdle = watcher.counted;
        // Like the close button: signed out, the application ends.
        mainWindow()->close();
    });
    poll.start(20);

    const int status = talvano::runTalvano({QStringLiteral("talvano")}, std::move(hooks));
    qApp->removeEventFilter(&watcher);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(watcher.shown);
    EXPECT_EQ(watcher.engineRanAtShow, false) << "the engine started before the first frame";
    EXPECT_TRUE(engineRunning);
    EXPECT_TRUE(overlayGone);
    EXPECT_TRUE(noticeClosed);
    EXPECT_EQ(route, QStringLiteral("/login"));
    if (readyAt) {
        EXPECT_TRUE(settled) << "timers kept waking the loop, the last: "
                             << watcher.woken.join(QString()).toStdString();
    }
    EXPECT_EQ(watcher.timerEventsWhileIdle, 0) << watcher.woken.join(QStringLiteral(", ")).toStdString();

    QFile log(support + QStringLiteral("/logs/ui-main.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("application exit"))) << text.toStdString();
    // The store was closed: the next start may take it.
    platform::NullLogger nothing;
    EXPECT_NO_THROW(platform::Store::open(support + QStringLiteral("/persist"), nothing));
}

TEST(Run, TheHostOfTheEnvironmentBecomesThePbxApiHostSettingAndABadOneStopsTheStart) {
    const struct {
        const char* value;
        const char* stored; // nullptr: the start stops
    } cases[] = {
        {"pbx.example.test:8443", "pbx.example.test:8443"},
        {"https://pbx.example.test", nullptr},
        {"pbx.example.test/webapi", nullptr},
        {"pbx example.test", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString support = testsupport::freshDir(QStringLiteral("support"));
        talvano::AppHooks hooks;
        hooks.applicationSupport = support;
        hooks.storeKeys = [](const talvano::AppData& folders, platform::Logger& log) {
            return std::make_unique<platform::KeyFileProvider>(folders.appData + QStringLiteral("/keys/k"),
                                                               log);
        };
        hooks.exit = [](int status) { QCoreApplication::exit(status); };
        qputenv("TALVANO_PBX_HOST", c.value);
        // Once the sign-in page is up, the program has read its start environment.
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        bool signInShown = false;
        poll.callOnTimeout([&] {
            QWidget* window = mainWindow();
            auto* root = window ? window->findChild<talvano::CommunicatorApp*>() : nullptr;
            signInShown = root && root->router() && root->router()->location() == QStringLiteral("/login");
            if (signInShown || waited.elapsed() > 20000) {
                poll.stop();
                QCoreApplication::exit(signInShown ? 0 : 3);
            }
        });
        poll.start(20);
        const int status = talvano::runTalvano({QStringLiteral("talvano")}, std::move(hooks));
        qunsetenv("TALVANO_PBX_HOST");
        if (!c.stored) {
            EXPECT_EQ(status, 2);
            EXPECT_FALSE(signInShown);
            EXPECT_FALSE(QFileInfo::exists(support + QStringLiteral("/persist"))) << "nothing was made";
            continue;
        }
        ASSERT_EQ(status, 0);
        platform::NullLogger log;
        auto store = platform::Store::open(support + QStringLiteral("/persist"), log);
        EXPECT_EQ(store->openBox(QStringLiteral("settings")).get(QStringLiteral("apiHost")).toText(),
                  QString::fromLatin1(c.stored));
    }
}
