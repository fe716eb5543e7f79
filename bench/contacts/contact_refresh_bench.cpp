// The Refresh of a 5,000-user domain end to end, as the running application does it: the
// menu's refresh of the contact books, the requests to a PBX over HTTPS on the loopback, the
// decoding, the books, lists and caches, up to the painted Users tab. Next to it, in the same
// run, the parse and decode of that users' book answer alone. The book's one-second wait
// before its request is idle time and is left out of the measured road; the longest single
// event the UI thread handled during the road is reported as the longest stall.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/demo_domain.h"
#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "pbxrest/vats_api/contact_book.h"
#include "pbxrest/vats_api/sign_in_models.h"
#include "platform/json/json.h"
#include "platform/store/key_file_provider.h"
#include "platform/windows/window_hub.h"
#include "support/ratio_reporter.h"
#include "talvano/main/app_hooks.h"
#include "talvano/main/app_instance.h"
#include "talvano/pages/contacts/contact_groups.h"
#include "talvano/pages/contacts/contact_tabs.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/design_providers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr int users = 5000;
// The book's wait before its request, which the road leaves out.
constexpr qint64 bookWaitNs = 1'000'000'000;

// The application object that times every event the UI thread handles from the event loop
// (the outermost ones: nested deliveries belong to the event that caused them).
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        // Threads with event loops of their own (the network's) come here too; only the UI
        // thread's events are timed, else theirs would hide its stalls as nested ones.
        if (QThread::currentThread() != thread()) {
            return QApplication::notify(receiver, event);
        }
        if (watched && receiver == watched && event->type() == QEvent::Paint) {
            ++paints; // painted inside the window's update
        }
        if (_depth > 0) {
            const Nested nested(_depth);
            return QApplication::notify(receiver, event);
        }
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        {
            const Nested nested(_depth);
            done = QApplication::notify(receiver, event);
        }
        const qint64 took = clock.nsecsElapsed();
        if (took > longestNs) {
            longestNs = took;
        }
        return done;
    }

    qint64 longestNs = 0;
    QObject* watched = nullptr;
    int paints = 0;

private:
    // The depth of deliveries, kept right whatever leaves a delivery.
    struct Nested {
        explicit Nested(int& depth) : _depth(depth) { ++_depth; }
        ~Nested() { --_depth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        int& _depth;
    };

    int _depth = 0;
};

TimedApplication* app() {
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

// Runs the event loop until done() holds (checked after every batch of events, and at least
// every 2 ms) or maxMs have passed.
template <class F> bool waitFor(F done, int maxMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(2);
    while (!done()) {
        if (clock.elapsed() > maxMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

fakepbx::FakePbxOptions domainOptions() {
    fakepbx::FakePbxOptions options;
    options.data = fakepbx::DemoDomain::build(options.password, QDateTime::currentDateTimeUtc(), users);
    return options;
}

// The main window signed in to the PBX, the contacts page on screen.
struct SignedIn {
    fakepbx::FakePbxServer server{domainOptions()};
    QTemporaryDir home;
    std::map<platform::WindowId, talvano::AppInstance*> instances;
    std::unique_ptr<platform::WindowHub> hub;
    std::unique_ptr<QWidget> window;
    talvano::ContactTabs* tabs = nullptr;

    SignedIn() {
        auto hooks = std::make_shared<talvano::AppHooks>();
        hooks->applicationSupport = home.path();
        hooks->storeKeys = [](const talvano::AppData& folders, platform::Logger& log) {
            return std::make_unique<platform::KeyFileProvider>(folders.appData + QStringLiteral("/keys/k"),
                                                               log);
        };
        hooks->exit = [](int) {};
        hooks->pbxCaCertificate = server.caCertificate();
        hooks->pbxHost = QString::fromStdString(server.endpoint());
        hooks->rootView = [](const talvano::RootViewContext& context) -> QWidget* {
            return context.page ? context.page : new QWidget(context.window);
        };
        hub = std::make_unique<platform::WindowHub>(
            [this, hooks](platform::WindowHub& h, platform::WindowId id, QStringList arguments) {
                auto instance = talvano::AppInstance::start(h, id, std::move(arguments), hooks);
                instances[id] = static_cast<talvano::AppInstance*>(instance.get());
                return instance;
            });
        hub->startMain({QStringLiteral("talvano")});
        if (!waitFor([&] { return instances.count(0) && instances[0]->started(); }, 10000)) {
            throw std::runtime_error("the main window did not start");
        }
        auto& c = container();
        c.notifier(talvano::endpointProvider).setState(QString::fromStdString(server.endpoint()));
        const QString password = QString::fromStdString(server.password());
        std::optional<pbxrest::AuthData> answer;
        auto signIn = [&]() -> QCoro::Task<void> {
            answer = co_await c.read(talvano::apiProvider)
                         ->auth(QString::fromStdString(server.data().domainName), QStringLiteral("demo"),
                                password, QString(), std::nullopt, true);
        };
        auto task = signIn();
        if (!waitFor([&] { return answer.has_value(); }, 10000)) {
            throw std::runtime_error("the sign-in did not complete");
        }
        c.notifier(talvano::authorizationDataProvider)
            .setState(std::make_shared<talvano::AuthorizationData>(
                talvano::AuthorizationData::fromSignIn(answer->token, answer->refreshToken, password)));
        // The root view installs the design; here the page stands alone.
        c.read(talvano::designStorageProvider)->setDesign();
        c.read(talvano::iconStorageProvider)->setDesign();
        window = std::make_unique<QWidget>();
        window->resize(425, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new talvano::Contacts(c, window.get());
        layout->addWidget(page);
        tabs = page->tabs();
        window->show();
        if (!waitFor([&] { return usersTab()->shows() == talvano::ContactGroupsByType::Shows::book; },
                     20000)) {
            throw std::runtime_error("the users' book did not load");
        }
    }

    ~SignedIn() {
        window.reset();
        container().notifier(talvano::authorizationDataProvider).setState(nullptr);
        QCoreApplication::processEvents();
        hub.reset();
    }

    platform::ProviderContainer& container() { return *instances.at(0)->container(); }
    talvano::ContactGroupsByType* usersTab() {
        return qobject_cast<talvano::ContactGroupsByType*>(tabs->view(0));
    }

    // Refresh, then the events until the users' tab has painted its new book; the time taken.
    qint64 refresh() {
        auto* tab = usersTab();
        app()->watched = tab->groups()->viewport();
        QElapsedTimer clock;
        clock.start();
        // The users' book delivered anew, then shown and painted by the tab.
        bool delivered = false;
        const auto subscription =
            container().listen(talvano::contactGroupsProvider(talvano::ContactType::domainUsers),
                               [&delivered](const platform::AsyncValue<QList<talvano::ContactGroup>>& value) {
                                   if (value.hasData() && !delivered) {
                                       delivered = true;
                                       app()->paints = 0; // only a frame after the delivery counts
                                   }
                               });
        container().read(talvano::homePaneSlotsProvider).refreshContacts(container());
        const bool left = waitFor([&] { return delivered; }, 20000);
        const bool painted = waitFor(
            [&] { return tab->shows() == talvano::ContactGroupsByType::Shows::book && app()->paints > 0; },
            20000);
        const qint64 took = clock.nsecsElapsed();
        if (!left || !painted) {
            throw std::runtime_error(left ? "the refreshed book was not painted"
                                          : "the book did not come again");
        }
        return took;
    }
};

// Made at first use; dropped before the application object goes.
std::unique_ptr<SignedIn> shared;

SignedIn& signedIn() {
    if (!shared) {
        shared = std::make_unique<SignedIn>();
    }
    return *shared;
}

void BM_RefreshToPaintedBook(benchmark::State& state) {
    auto& w = signedIn();
    qint64 longest = 0;
    for (auto _ : state) {
        app()->longestNs = 0;
        const qint64 took = w.refresh();
        longest = std::max(longest, app()->longestNs);
        state.SetIterationTime(static_cast<double>(std::max<qint64>(0, took - bookWaitNs)) / 1e9);
    }
    state.counters["longestStallMs"] = static_cast<double>(longest) / 1e6;
}
BENCHMARK(BM_RefreshToPaintedBook)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The users' book answer of the same domain parsed and decoded.
void BM_UsersBookParseAndDecode(benchmark::State& state) {
    const std::string text = signedIn().server.data().contactUsersGroups().dump();
    for (auto _ : state) {
        auto groups = platform::fromJsonText<QList<pbxrest::ContactUsersGroup>>(std::string_view(text));
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(BM_UsersBookParseAndDecode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    const int status =
        benchsupport::runWithRatios(argc, argv,
                                    {{"refresh to painted book / parse and decode", "BM_RefreshToPaintedBook",
                                      "BM_UsersBookParseAndDecode"}});
    shared.reset();
    return status;
}
