// The application on the SIP engine: the main window's instance as the program composes it, signed in
// through the sign-in page against the fake PBX whose domain Kamailio serves, the engine through its
// real loading path and SIPp as the far ends, all on 127.0.0.1 and started here.

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "far_ends.h"
#include "sip_peer.h"
#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "fixtures/test_relay/test_relay.h"
#include "host/register_all_plugins.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "platform/windows/window_hub.h"
#include "support/app_hub.h"
#include "support/chat_messages.h"
#include "support/engine_stand_in.h"
#include "support/shell_sign_in.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/chat_window_start.h"
#include "talvano/main/file_transfer_window_start.h"
#include "talvano/pages/active_calls/active_call_tile.h"
#include "talvano/pages/app_bar/glyph_button.h"
#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/call_buttons/single_call_control_button.h"
#include "talvano/pages/chat/chat_page.h"
#include "talvano/pages/contacts/contact_groups.h"
#include "talvano/pages/contacts/contact_tabs.h"
#include "talvano/pages/dialer/dial_number_input.h"
#include "talvano/pages/dialer/dialer.h"
#include "talvano/pages/dialer/number_button.h"
#include "talvano/pages/file_transfer/file_transfer_dialog.h"
#include "talvano/pages/login/login.h"
#include "parlokit/views/call_view.h"
#include "parlokit/views/fade_slide_in.h"
#include "parlokit/views/texture_view.h"
#include "parlokit/views/video_surface.h"
#include "talvano/pages/menu/menu.h"
#include "talvano/pages/menu/menu_icon.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/pages/settings/notification_settings.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/file_transfer_manager_notifier.h"
#include "talvano/state/file_transfer_message.h"
#include "talvano/state/file_transfer_notifier.h"
#include "talvano/state/interface_state_holders.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using parlotest::ChildProcess;
using parlotest::freeUdpPort;
using parlotest::openLoopbackUdp;
using parlotest::Registrar;

// The users of the registrar's database (tests/fixtures/kamailio/db).
const std::string alicePassword = "alice-Secret-1";
const std::string bobPassword = "bob-Secret-2";
const char* const sipDomain = "talvano.test";

// The far end's RTP address as the test reads it: packets counted by payload type, the RFC 4733
// events seen, and every audio packet sent back to where it came from.
class RtpFarEnd {
public:
    RtpFarEnd() {
        _fd = openLoopbackUdp(0, &port);
        if (_fd < 0)
            return;
        timeval wake{0, 200 * 1000}; // so that the reader sees the stop flag
        setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
        _reader = std::thread([this] { read(); });
    }
    ~RtpFarEnd() {
        _stop = true;
        if (_reader.joinable())
            _reader.join();
        if (_fd >= 0)
            close(_fd);
    }
    int packets(int payloadType) const {
        std::lock_guard lock(_mutex);
        auto it = _counts.find(payloadType);
        return it == _counts.end() ? 0 : it->second;
    }
    // The events in the order they came, one for each (all packets of an event share its timestamp).
    std::vector<int> events() const {
        std::lock_guard lock(_mutex);
        return _events;
    }

    int port = 0;

private:
    void read() {
        unsigned char packet[2048];
        while (!_stop) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(_fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 12 || (packet[0] >> 6) != 2)
                continue;
            int type = packet[1] & 0x7f;
            std::lock_guard lock(_mutex);
            ++_counts[type];
            const uint32_t stamp = (uint32_t{packet[4]} << 24) | (uint32_t{packet[5]} << 16) |
                                   (uint32_t{packet[6]} << 8) | uint32_t{packet[7]};
            if (type == 101 && n >= 16 && _eventStamps.insert(stamp).second)
                _events.push_back(packet[12]);
            else if (type != 101)
                sendto(_fd, packet, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    int _fd = -1;
    std::atomic<bool> _stop{false};
    std::thread _reader;
    mutable std::mutex _mutex;
    std::map<int, int> _counts;
    std::vector<int> _events;
    std::set<uint32_t> _eventStamps;
};

std::string mappedObjects() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream s;
    s << maps.rdbuf();
    return s.str();
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

class SipAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetEngineStandIn();
        kamailioFolder = testsupport::freshDir(QStringLiteral("kamailio")).toStdString();
        uasPort = freeUdpPort();
        ASSERT_TRUE(registrar.start(kamailioFolder, uasPort)) << registrar.process.log();
        // The PBX's domain is the registrar's; its users are the registrar's too, and a user's web
        // password is their SIP password.
        server.editData([](fakepbx::FakePbxData& d) {
            d.domainName = sipDomain;
            for (auto& user : d.users) {
                user.email = user.login + "@" + sipDomain;
                if (user.login == "demo") {
                    user.login = "alice";
                    user.displayName = "Alice Adams";
                } else if (user.login == "ivanov") {
                    user.login = "bob";
                    user.displayName = "Bob Brown";
                } else if (user.login == "sidorov") {
                    user.login = "closed"; // the registrar refuses this one with 503
                }
            }
        });
    }

    void TearDown() override {
        hub.reset();
        testsupport::drainEvents();
        farEnds.clear();
        registrar.process.stop();
        testsupport::resetEngineStandIn();
    }

    // A new process on a fresh profile in English; its engine file holds `engineFile`, or there is
    // none at all when it is null, as in every ordinary profile.
    void start(const char* engineFile) {
        support = testsupport::freshDir(QStringLiteral("support"));
        ASSERT_TRUE(testsupport::prepareProfile(support, engineFile ? engineFile : "", QStringLiteral("en")));
        if (!engineFile) {
            ASSERT_TRUE(QFile::remove(support + QStringLiteral("/sip.yaml")));
        }
        auto hooks = testsupport::fakePbxHooks(support, server);
        hooks->exit = [](int) {};
        // the program's plug-ins: the video views reach the engine's frames through them
        hooks->registerPlugins = host::registerAllPlugins;
        hooks->subWindows.emplace(talvano::WindowType::chat, talvano::prepareChatWindow);
        hooks->subWindows.emplace(talvano::WindowType::fileTransfer, talvano::prepareFileTransferWindow);
        // the desktop's file picker: the user picks the test's file
        talvano::DesktopServices desktop = hooks->desktop.value_or(talvano::DesktopServices{});
        desktop.chooseFile = [this](QWidget*, const QString&, std::function<void(std::optional<QString>)> done) {
            done(pickedFile);
        };
        hooks->desktop = desktop;
        testsupport::startEnvironmentNaming(*hooks, qs(server.endpoint()));
        hub = testsupport::appHub(hooks, instances);
        hub->startMain({QStringLiteral("talvano")});
        ASSERT_TRUE(waitUntil([this] { return login() && login()->isVisible(); }));
        ASSERT_TRUE(testsupport::dismissNotificationServiceAlert(window(), container()));
    }

    // The sign-in form as a user fills it: the PBX's domain, the user, the password and the
    // registrar as the proxy; then the home screen once the account has registered.
    void submit(const std::string& user, const std::string& password) {
        testsupport::typeInto(login()->domainField(), qs(sipDomain));
        testsupport::typeInto(login()->usernameField(), qs(user));
        testsupport::typeInto(login()->passwordField(), qs(password));
        testsupport::typeInto(login()->proxyField(), qs("sip:127.0.0.1:" + std::to_string(registrar.port)));
        QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
    }
    void signIn(const std::string& user, const std::string& password) {
        submit(user, password);
        ASSERT_TRUE(waitUntil([this] { return registration() == QLatin1String("REGISTERED") && home(); }, 20000))
            << "registration " << registration().toStdString() << "\n"
            << registrar.process.log();
        root()->router()->setAnimationsEnabled(false);
    }

    // A colleague's phone: the second engine on this sip.yaml, signed in as bob.
    void startBobPhone(parlotest::SipPeer& phone, const char* yaml) {
        ASSERT_TRUE(phone.start(kamailioFolder + "/bob-phone.log", yaml)) << phone.log();
        ASSERT_TRUE(phone.signIn("bob", sipDomain, bobPassword, "sip:127.0.0.1:" + std::to_string(registrar.port)))
            << phone.log() << registrar.process.log();
    }
    // The application's engine on this sip.yaml with the relay as its application proxy, alice signed in.
    void startAliceThroughRelay(const char* yaml, const testrelay::TestRelay& relay) {
        const std::string engine = std::string(yaml) + "  applicationProxy: \"" + relay.address().toStdString() + "\"\n";
        ASSERT_NO_FATAL_FAILURE(start(engine.c_str()));
        ASSERT_NO_FATAL_FAILURE(signIn("alice", alicePassword));
    }

    // Types the number into the dial pad's field and presses the call button of this type, as a user
    // dials; the call placed.
    void dial(const QString& number, talvano::CallBatchControlButtonType type, QString& id) {
        auto* dialer = find<talvano::Dialer>();
        ASSERT_NE(dialer, nullptr);
        dialer->input()->field()->setFocus();
        QTest::keyClicks(dialer->input()->field(), number);
        auto* callButton =
            findButton<talvano::CallBatchControlButton>([type](auto* b) { return b->type() == type; });
        ASSERT_NE(callButton, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !callButton->isDisabled(); })) << "the button takes the typed number";
        QTest::mouseClick(callButton, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return activeCalls().size() == 1; })) << "no call was placed";
        id = activeCalls().front();
    }

    QString registration() const {
        if (!parlokit::AppClientController::hasClient())
            return {};
        return container().read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).state;
    }

    // A far end of SIPp; `serverPort` > 0 makes it wait for requests on that port, else it sends
    // to the registrar.
    ChildProcess* sipp(const std::string& scenario, int serverPort, std::vector<std::string> extra) {
        auto& process = farEnds.emplace_back(std::make_unique<ChildProcess>());
        const int port = serverPort > 0 ? serverPort : freeUdpPort();
        std::vector<std::string> argv{"sipp", "-sf", parlotest::sippFixture(scenario)};
        if (serverPort <= 0)
            argv.push_back("127.0.0.1:" + std::to_string(registrar.port));
        for (const char* a : {"-i", "127.0.0.1", "-m", "1", "-timeout", "60", "-timeout_error", "-nostdin"})
            argv.emplace_back(a);
        argv.insert(argv.end(), {"-p", std::to_string(port)});
        argv.insert(argv.end(), extra.begin(), extra.end());
        const std::string log = kamailioFolder + "/sipp-" + std::to_string(farEnds.size()) + ".log";
        if (!process->start(argv, log))
            return nullptr;
        if (serverPort > 0 && !process->waitUntilBinds(serverPort, 20000))
            return nullptr;
        return process.get();
    }

    bool waitUntil(const std::function<bool()>& done, int maxMs = 10000) { return QTest::qWaitFor(done, maxMs); }
    void idle(int ms = 60) { QTest::qWait(ms); }

    QWidget* window() const { return hub->window(platform::mainWindowId); }
    platform::ProviderContainer& container() const { return *instances.at(platform::mainWindowId)->container(); }
    talvano::AppStateNotifier& app() const { return container().notifier(talvano::appStateControllerProvider); }
    talvano::CommunicatorApp* root() const { return window() ? window()->findChild<talvano::CommunicatorApp*>() : nullptr; }
    talvano::Login* login() const { return window() ? window()->findChild<talvano::Login*>() : nullptr; }
    bool home() const { return root() && root()->router() && root()->router()->location() == QStringLiteral("/"); }
    // Views without a meta-object of their own: findChild cannot tell them.
    template <class T> T* find(QWidget* in = nullptr) const {
        for (QWidget* w : (in ? in : window())->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<T*>(w); found && found->isVisible())
                return found;
        }
        return nullptr;
    }
    template <class T> T* findButton(const std::function<bool(T*)>& which) const {
        for (QWidget* w : window()->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<T*>(w); found && found->isVisible() && which(found))
                return found;
        }
        return nullptr;
    }

    QStringList activeCalls() const { return container().read(parlokit::appCallStateProvider).activeCalls; }
    parlokit::Call call(const QString& id) const { return container().read(parlokit::callControllerProvider, id); }

    // The page of the open chat window, if one is open.
    talvano::ChatPage* chatPage() const {
        for (const platform::WindowId id : hub->windowIds()) {
            QWidget* shown = id == platform::mainWindowId ? nullptr : hub->window(id);
            if (auto* page = shown ? shown->findChild<talvano::ChatPage*>() : nullptr)
                return page;
        }
        return nullptr;
    }
    // Picks the entry of the row's menu of the colleague of that name as a user does: the users'
    // book, every group open, the row's menu and its entry. False when any step is missing.
    bool pickFromRow(const QString& name, const QString& entry) {
        auto* menu = find<talvano::Menu>();
        if (!menu)
            return false;
        QTest::mouseClick(&menu->contactsIcon(), Qt::LeftButton);
        talvano::Contacts* contacts = nullptr;
        waitUntil([&] { return (contacts = find<talvano::Contacts>()) != nullptr; });
        talvano::ContactTabs* tabs = contacts ? contacts->tabs() : nullptr;
        auto* book = tabs ? qobject_cast<talvano::ContactGroupsByType*>(tabs->view(0)) : nullptr;
        if (!book || !waitUntil([&] { return book->shows() == talvano::ContactGroupsByType::Shows::book; }))
            return false;
        QTest::mouseClick(tabs->expandAllButton(), Qt::LeftButton);
        idle();
        talvano::ContactGroups* list = book->groups();
        int item = -1;
        for (int i = 0; i < list->itemCount() && item < 0; ++i) {
            if (list->tileAt(i) && list->tileAt(i)->contact().displayName == name)
                item = i;
        }
        if (item < 0)
            return false;
        list->scrollToItem(item);
        idle();
        const QPoint at = list->partRect(item, {talvano::ContactTile::Part::header, -1}).topLeft() + QPoint(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
        QMenu* rowMenu = list->openMenu();
        if (!rowMenu)
            return false;
        bool picked = false;
        for (QAction* action : rowMenu->actions()) {
            if (action->text() == entry) {
                rowMenu->close();
                action->trigger();
                picked = true;
                break;
            }
        }
        if (!picked)
            rowMenu->close();
        return picked;
    }
    // Opens the chat with the colleague of that name from the row's menu. The chat window's page
    // once it shows.
    talvano::ChatPage* openChatFromRow(const QString& name) {
        if (!pickFromRow(name, root()->localizations().chat()))
            return nullptr;
        talvano::ChatPage* page = nullptr;
        waitUntil([&] { return (page = chatPage()) != nullptr && page->isVisible(); });
        return page;
    }

    // Files of the profile that hold `secret` as it was typed.
    QStringList filesHolding(const std::string& secret) const {
        QStringList found;
        QDirIterator it(support, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArray::fromStdString(secret)))
                found << it.filePath();
        }
        return found;
    }

    fakepbx::FakePbxServer server{[] {
        fakepbx::FakePbxOptions options;
        options.password = alicePassword;
        return options;
    }()};
    std::string kamailioFolder;
    int uasPort = 0;
    Registrar registrar;
    std::vector<std::unique_ptr<ChildProcess>> farEnds;
    QString support;
    std::unique_ptr<platform::WindowHub> hub;
    std::map<platform::WindowId, talvano::AppInstance*> instances;
    std::optional<QString> pickedFile;
};

// A test profile's engine file: any free SIP port, and no sound card.
const char* const testEngine = "sip:\n  port: 0\n  audioFiles: true\n";
// The same with the moving test pattern as the camera.
const char* const videoEngine = "sip:\n  port: 0\n  audioFiles: true\n  videoTestPattern: true\n";
const std::string testPattern = "TestPattern: Moving bars";

// The colours met on a grid over the picture: a blank or one-colour picture has one or two.
std::set<QRgb> coloursOf(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += std::max(1, image.height() / 24)) {
        for (int x = 0; x < image.width(); x += std::max(1, image.width() / 48))
            seen.insert(image.pixel(x, y));
    }
    return seen;
}

TEST_F(SipAppTest, ACallIsAnsweredTalksHoldsSendsTonesAndIsHungUp) {
    RtpFarEnd media;
    ASSERT_GT(media.port, 0);
    ChildProcess* farEnd = sipp("uas_app_call.xml", uasPort, {"-key", "rtpport", std::to_string(media.port)});
    ASSERT_NE(farEnd, nullptr);
    ASSERT_NO_FATAL_FAILURE(start(testEngine));
    ASSERT_NO_FATAL_FAILURE(signIn("alice", alicePassword));

    // The far end's name in the dial pad's field and the call button, as a user dials.
    QString id;
    ASSERT_NO_FATAL_FAILURE(dial(QStringLiteral("uas"), talvano::CallBatchControlButtonType::makeCallAudio, id));
    ASSERT_TRUE(waitUntil([&] { return call(id).callState == parlokit::CallState::current; }, 15000))
        << farEnd->log();

    // The talk clock of the call's row runs.
    talvano::ActiveCallTile* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tile = find<talvano::ActiveCallTile>();
        return tile && !tile->actions()->talkTime().isEmpty();
    }));
    const QString first = tile->actions()->talkTime();
    ASSERT_TRUE(waitUntil([&] { return tile->actions()->talkTime() != first; }, 5000)) << first.toStdString();
    EXPECT_GE(call(id).talkSecs, 1);

    // Audio goes to the far end and comes back; the dial pad's keys go out as RFC 4733 events.
    auto* dialer = find<talvano::Dialer>();
    ASSERT_NE(dialer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return media.packets(0) >= 10; })) << "audio packets " << media.packets(0);
    // Keys in quick succession, one twice: each tone goes out, in order.
    for (int key : {1, 5, 5, 12})
        QTest::mouseClick(dialer->key(key), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return media.events() == std::vector<int>{1, 5, 5, 11}; }))
        << "telephone-event packets " << media.packets(101);

    // Hold and resume with the call screen's button: re-INVITEs the far end answers.
    auto* menu = find<talvano::Menu>();
    ASSERT_NE(menu, nullptr);
    if (container().read(talvano::isDetailsPanelHidden))
        QTest::mouseClick(&menu->paneToggle(), Qt::LeftButton);
    const auto holdButton = [&] {
        return findButton<talvano::SingleCallControlButton>([](auto* b) {
            return b->args().action == talvano::ActionType::hold && !b->args().performingAction;
        });
    };
    talvano::SingleCallControlButton* hold = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (hold = holdButton()) != nullptr; }));
    QTest::mouseClick(hold, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return call(id).callState == parlokit::CallState::hold; })) << farEnd->log();
    ASSERT_TRUE(waitUntil([&] { return (hold = holdButton()) != nullptr && hold->args().isActivated; }));
    QTest::mouseClick(hold, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return call(id).callState == parlokit::CallState::current; })) << farEnd->log();

    // The row's hang-up ends it: the far end takes the BYE and is done.
    ASSERT_TRUE(waitUntil([&] { return (tile = find<talvano::ActiveCallTile>()) != nullptr; }));
    QTest::mouseClick(tile->actions()->hangupButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return activeCalls().isEmpty(); }));
    EXPECT_EQ(farEnd->waitExit(10000), 0) << farEnd->log();

    EXPECT_TRUE(filesHolding(alicePassword).isEmpty()) << filesHolding(alicePassword).join(u' ').toStdString();
}

// A video call to a colleague's phone (the second engine, signed in as bob), both on the moving test
// pattern: the call screen's production video view paints the far end's picture, and it moves.
// With TALVANO_SCREENS_OUT set (scripts/screens does), the window is also kept there as a screen.
TEST_F(SipAppTest, AVideoCallToAColleaguesPhoneShowsTheirMovingPictureInTheCallView) {
    parlotest::SipPeer phone;
    ASSERT_NO_FATAL_FAILURE(startBobPhone(phone, videoEngine));
    // small, so that two engines encode and decode beside the rest of the suite
    ASSERT_TRUE(phone.applyCameraSize(testPattern, "320x240")) << phone.lastError();
    ASSERT_NO_FATAL_FAILURE(start(videoEngine));
    ASSERT_NO_FATAL_FAILURE(signIn("alice", alicePassword));

    QString id;
    ASSERT_NO_FATAL_FAILURE(dial(QStringLiteral("bob"), talvano::CallBatchControlButtonType::makeCallVideo, id));

    // the application's loop keeps running while the phone is waited for
    ASSERT_TRUE(waitUntil([&] { return !phone.eventsOf("incomingCallWithMedia").empty(); }, 15000)) << phone.log();
    const auto incoming = phone.eventsOf("incomingCallWithMedia").front();
    ASSERT_NE(incoming.args.dump().find("VIDEO"), std::string::npos) << "the offer has video: " << incoming.args;
    ASSERT_EQ(phone.request({{"cmd", "accept"}, {"call", incoming.args[1]}}), true) << phone.lastError();
    ASSERT_TRUE(waitUntil([&] { return call(id).callState == parlokit::CallState::current; }, 15000)) << phone.log();

    auto* menu = find<talvano::Menu>();
    ASSERT_NE(menu, nullptr);
    if (container().read(talvano::isDetailsPanelHidden))
        QTest::mouseClick(&menu->paneToggle(), Qt::LeftButton);
    // The far end's renderer (the call's own, not the camera's preview) at the size the phone sends.
    parlokit::VideoSurface* surface = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* view = find<parlokit::CallView>();
            parlokit::TextureView* texture = view ? view->textureView() : nullptr;
            surface = texture && texture->rendererId() == id ? texture->surface() : nullptr;
            return surface && surface->isVisible() && surface->framesPainted() >= 5 &&
                   surface->frameSize() == QSize(320, 240);
        },
        20000))
        << "painted " << (surface ? surface->framesPainted() : 0) << "\n"
        << phone.log();

    const QImage first = surface->grab().toImage();
    const uint64_t painted = surface->framesPainted();
    ASSERT_TRUE(waitUntil([&] { return surface->framesPainted() >= painted + 10; }, 10000))
        << "the view stopped painting at " << surface->framesPainted();
    const QImage later = surface->grab().toImage();
    ASSERT_FALSE(first.isNull());
    // colour bars: far more than the background and one colour
    EXPECT_GE(coloursOf(first).size(), 4U) << "the picture is blank";
    EXPECT_GE(coloursOf(later).size(), 4U) << "the picture went blank";
    EXPECT_NE(first, later) << "the picture stands still";

    // The contacts pane beside the call has the domain's users from the PBX: its books are asked for
    // a moment after the sign-in, so the picture is taken once they are in, not while they load.
    talvano::ContactGroupsByType* book = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            book = find<talvano::ContactGroupsByType>();
            return book && book->shows() != talvano::ContactGroupsByType::Shows::loading;
        },
        15000))
        << "the contacts pane is still loading";
    ASSERT_EQ(book->shows(), talvano::ContactGroupsByType::Shows::book) << "the contacts pane shows an error";
    EXPECT_GT(book->groups()->itemCount(), 0) << "the users' book is empty";

    // The picture fades and slides into place after the call view shows it; the shot shows the view
    // as it stands, not the animation's intermediate pictures.
    ASSERT_TRUE(waitUntil([&] {
        auto* in = find<parlokit::FadeSlideIn>();
        return in && in->child() && in->child()->isAncestorOf(surface) && in->progress() >= 1;
    })) << "the picture never stood in place";

    if (const QString out = qEnvironmentVariable("TALVANO_SCREENS_OUT"); !out.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(out));
        const QString file = out + QStringLiteral("/sipVideoCall-%1-en.png").arg(talvano::designName(talvano::Design::korvel));
        EXPECT_TRUE(window()->grab().save(file)) << file.toStdString();
        std::printf("%s\n", qPrintable(file));
    }

    talvano::ActiveCallTile* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = find<talvano::ActiveCallTile>()) != nullptr; }));
    QTest::mouseClick(tile->actions()->hangupButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return activeCalls().isEmpty(); }));
    const auto states = [&] { return phone.statesOf(incoming.args[1].get<std::string>()); };
    EXPECT_TRUE(waitUntil([&] { return !states().empty() && states().back() == "OVER"; })) << phone.log();
}

TEST_F(SipAppTest, AChatMessageGoesToAColleaguesPhoneAndItsAnswerShowsInTheChat) {
    // Bob's phone: a far end that his registration points at.
    const int bobPort = freeUdpPort();
    ChildProcess* phone = sipp("chat_colleague.xml", bobPort,
                               {"-s", "bob", "-au", "bob", "-ap", bobPassword, "-key", "peer", "alice", "-key",
                                "reply", "Hello from Bob"});
    ASSERT_NE(phone, nullptr);
    ChildProcess* registration = sipp("register_contact.xml", 0,
                                      {"-s", "bob", "-au", "bob", "-ap", bobPassword, "-key", "contactport",
                                       std::to_string(bobPort)});
    ASSERT_NE(registration, nullptr);
    ASSERT_EQ(registration->waitExit(10000), 0) << registration->log();

    ASSERT_NO_FATAL_FAILURE(start(testEngine));
    ASSERT_NO_FATAL_FAILURE(signIn("alice", alicePassword));
    talvano::ChatPage* page = openChatFromRow(QStringLiteral("Bob Brown"));
    ASSERT_NE(page, nullptr);
    page->input()->setFocus();
    QTest::keyClicks(page->input(), QStringLiteral("Hello from Alice"));
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);

    const auto shows = [&](const QString& text) {
        for (const auto& message : page->messages()) {
            // SIPp ends the body it sends with a line break
            if (talvano::chatMessageFields(message).messageForUI.text.trimmed() == text)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(shows(QStringLiteral("Hello from Alice")));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Hello from Bob")); }, 15000)) << phone->log();
    EXPECT_EQ(phone->waitExit(10000), 0) << "the phone took the chat's text: " << phone->log();
}

TEST_F(SipAppTest, AnIncomingCallRingsIsAnsweredFromItsRowAndEndsWhenTheCallerHangsUp) {
    ASSERT_NO_FATAL_FAILURE(start(testEngine));
    ASSERT_NO_FATAL_FAILURE(signIn("alice", alicePassword));
    ChildProcess* caller = sipp("uac_call.xml", 0, {"-s", "alice"});
    ASSERT_NE(caller, nullptr);
    ASSERT_TRUE(waitUntil([&] { return activeCalls().size() == 1; }, 15000)) << caller->log();
    const QString id = activeCalls().front();
    talvano::ActiveCallTile* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tile = find<talvano::ActiveCallTile>();
        return tile && tile->actions()->answerButton()->isVisible();
    }));
    EXPECT_EQ(call(id).callState, parlokit::CallState::incoming);
    QTest::mouseClick(tile->actions()->answerButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return call(id).callState == parlokit::CallState::current; })) << caller->log();
    // the caller hangs up after a second
    ASSERT_TRUE(waitUntil([&] { return activeCalls().isEmpty(); }, 15000));
    EXPECT_EQ(caller->waitExit(10000), 0) << caller->log();
}

// What the process writes on its standard output while the object lives (the presence notes are
// traced there), read back as text; written out at the end, the test's own failures with it.
class StandardOutput {
public:
    explicit StandardOutput(const std::string& file) : _file(file) {
        std::fflush(stdout);
        _saved = dup(1);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            close(fd);
        }
    }
    ~StandardOutput() {
        std::fflush(stdout);
        if (_saved >= 0) {
            dup2(_saved, 1);
            close(_saved);
        }
        const std::string seen = text();
        std::fwrite(seen.data(), 1, seen.size(), stdout);
        std::fflush(stdout);
    }
    std::string text() const {
        std::fflush(stdout);
        std::ifstream in(_file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string _file;
    int _saved = -1;
};

// A colleague followed on the subscriptions page: the tick on Bob's row subscribes to his presence
// on the SIP server, and what his phone (a second engine signed in as bob) publishes reaches the
// application's presence listener; untick ends the subscription.
TEST_F(SipAppTest, AColleagueTickedOnTheSubscriptionsPageIsFollowedThroughWhatTheirPhonePublishes) {
    parlotest::SipPeer phone;
    ASSERT_NO_FATAL_FAILURE(startBobPhone(phone, testEngine));
    ASSERT_TRUE(phone.request({{"cmd", "publish"}, {"online", true}, {"note", "Online"}}) != nullptr) << phone.log();
    ASSERT_NO_FATAL_FAILURE(start(testEngine));
    ASSERT_NO_FATAL_FAILURE(signIn("alice", alicePassword));

    root()->router()->navigate(QStringLiteral("/settings/notifications"));
    talvano::NotificationSettings* subs = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (subs = find<talvano::NotificationSettings>()) != nullptr; }));
    talvano::ContactGroups* list = nullptr;
    int row = -1;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* shown = subs->presenceTab()->contactList();
        list = shown ? shown->findChild<talvano::ContactGroups*>() : nullptr;
        for (int i = 0; list && i < list->itemCount() && row < 0; ++i) {
            if (list->tileAt(i) && list->tileAt(i)->contact().displayName == QStringLiteral("Bob Brown"))
                row = i;
        }
        return row >= 0;
    })) << "Bob's row in the subscriptions page's book";
    list->scrollToItem(row);
    idle();
    const auto tapRow = [&] {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->partRect(row, {talvano::ContactTile::Part::checkbox, -1}).center());
    };
    const QString uri = QStringLiteral("bob@") + QLatin1String(sipDomain);
    const auto buddy = [&] { return container().read(parlokit::buddyStateProvider, uri); };
    auto& chosen = container().notifier(talvano::buddyStorageProvider(talvano::SipNotificationType::presence));

    StandardOutput output(kamailioFolder + "/talvano-stdout.txt");
    // the line written since the output had `from` characters
    const auto traced = [&](const std::string& note, int status, std::size_t from = 0) {
        return output.text().find("PresenceRefNotifier newBuddyNotification " + uri.toStdString() + " -> " + note +
                                      " [status " + std::to_string(status) + "]",
                                  from) != std::string::npos;
    };
    tapRow();
    ASSERT_TRUE(chosen.state().count(uri)) << "the tick chose Bob";
    ASSERT_TRUE(waitUntil([&] { return buddy().subState == 1; }, 15000)) << registrar.process.log();
    // the server's first notification holds what Bob's phone had published before
    ASSERT_TRUE(waitUntil([&] { return traced("Online", 1); }, 15000)) << output.text();

    // each change once the last one arrived: the server notifies the state it holds when it sends
    const struct {
        bool online;
        const char* note;
        const char* seen;
    } steps[] = {
        {true, "In a meeting", "In a meeting"},
        {false, "", "Offline"},
        {true, "Back at my desk", "Back at my desk"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.seen);
        const std::size_t from = output.text().size();
        ASSERT_TRUE(phone.request({{"cmd", "publish"}, {"online", step.online}, {"note", step.note}}) != nullptr)
            << phone.log();
        EXPECT_TRUE(waitUntil([&] { return traced(step.seen, step.online ? 1 : 0, from); }, 15000)) << output.text();
    }

    // The second tick unsubscribes: the choice and the server's subscription go.
    tapRow();
    EXPECT_FALSE(chosen.state().count(uri));
    EXPECT_TRUE(waitUntil([&] { return buddy().subState == 0; }, 15000)) << output.text();
    EXPECT_TRUE(filesHolding(bobPassword).isEmpty());
}

// A file offered to a colleague: the offer reaches his phone (the second engine, signed in as bob)
// as a SIP MESSAGE of the transfer's type, and his refusal comes back and ends the transfer.
TEST_F(SipAppTest, AFileOfferedToAColleaguesPhoneIsRefusedThereAndTheTransferEnds) {
    parlotest::SipPeer phone;
    ASSERT_NO_FATAL_FAILURE(startBobPhone(phone, testEngine));
    ASSERT_NO_FATAL_FAILURE(start(testEngine));
    ASSERT_NO_FATAL_FAILURE(signIn("alice", alicePassword));

    QDir().mkpath(support + QStringLiteral("/out"));
    QFile file(support + QStringLiteral("/out/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    pickedFile = file.fileName();
    ASSERT_TRUE(pickFromRow(QStringLiteral("Bob Brown"), root()->localizations().sendFile()));
    auto& transfers = container().notifier(talvano::fileTransferManagerProvider);

    const auto offers = [&] {
        std::vector<parlotest::SipPeer::Event> found;
        for (const auto& e : phone.eventsOf("incomingAccountMessage")) {
            if (e.args[3].contains("application/file-transfer"))
                found.push_back(e);
        }
        return found;
    };
    ASSERT_TRUE(phone.waitFor(
        [](const parlotest::SipPeer::Event& e) {
            return e.slot == "incomingAccountMessage" && e.args[3].contains("application/file-transfer");
        },
        15000))
        << phone.log();
    const auto offer = offers().front();
    EXPECT_NE(offer.args[1].get<std::string>().find("alice@talvano.test"), std::string::npos) << offer.args[1];
    const auto request = talvano::FileTransferMessage::parse(
        qs(offer.args[3]["application/file-transfer"].get<std::string>()));
    EXPECT_EQ(request.type, QStringLiteral("request"));
    EXPECT_EQ(request.name, QStringLiteral("notes.txt"));
    EXPECT_EQ(request.size, QStringLiteral("5"));
    ASSERT_TRUE(request.hash && request.hash->endsWith(u'1')) << "the sender's mark";

    const QString refusal = talvano::FileTransferMessage::write(QStringLiteral("decline"), QStringLiteral("notes.txt"), 5,
                                                                request.hash->chopped(1) + QStringLiteral("0"));
    ASSERT_NE(phone.request({{"cmd", "message"},
                             {"to", "sip:alice@talvano.test"},
                             {"content", {{"application/file-transfer", refusal.toStdString()}}}}),
              nullptr)
        << phone.log();
    ASSERT_EQ(transfers.state().transfers.size(), 1U);
    const talvano::FileTarget key = transfers.state().transfers.back();
    EXPECT_EQ(key.transferType, talvano::FileTransferType::send);
    EXPECT_TRUE(waitUntil(
        [&] { return transfers.transfer(key).state().transferState == talvano::FileTransferState::declined; },
        15000))
        << "state " << static_cast<int>(transfers.transfer(key).state().transferState);
}

// Bytes that are no text and no repetition, the same on every run.
QByteArray fileBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t x = 2463534242U;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x & 0xff);
    }
    return bytes;
}

// The first file-transfer message of that type the phone got.
std::optional<talvano::FileTransferMessage> transferMessageTo(const parlotest::SipPeer& phone, const char* type) {
    for (const auto& e : phone.eventsOf("incomingAccountMessage")) {
        if (!e.args[3].contains("application/file-transfer"))
            continue;
        auto message =
            talvano::FileTransferMessage::parse(qs(e.args[3]["application/file-transfer"].get<std::string>()));
        if (message.type == QLatin1String(type))
            return message;
    }
    return std::nullopt;
}

// A file sent to a colleague's phone (the second engine, signed in as bob) and accepted there: the
// offer and the acceptance go as SIP MESSAGEs through the registrar, the bytes through the relay the
// profile's engine names, and the phone writes the same file.
TEST_F(SipAppTest, AFileSentToAColleaguesPhoneGoesThroughTheRelayAndArrivesTheSame) {
    testrelay::TestRelay relay;
    ASSERT_TRUE(relay.listen());
    parlotest::SipPeer phone;
    ASSERT_NO_FATAL_FAILURE(startBobPhone(phone, testEngine));
    ASSERT_NO_FATAL_FAILURE(startAliceThroughRelay(testEngine, relay));

    // more than one read of the sending side, and not a whole number of them
    const QByteArray bytes = fileBytes(2 * talvano::FileTransferNotifier::chunkSize + 4099);
    QDir().mkpath(support + QStringLiteral("/out"));
    QFile file(support + QStringLiteral("/out/site plan.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    pickedFile = file.fileName();
    ASSERT_TRUE(pickFromRow(QStringLiteral("Bob Brown"), root()->localizations().sendFile()));
    auto& transfers = container().notifier(talvano::fileTransferManagerProvider);

    // the application's loop keeps running while the phone is waited for
    const auto phoneGot = [&](const char* type) {
        return waitUntil(
            [&] { return transferMessageTo(phone, type).has_value(); }, 15000);
    };
    ASSERT_TRUE(phoneGot("request")) << phone.log();
    const auto request = *transferMessageTo(phone, "request");
    EXPECT_EQ(request.name, QStringLiteral("site plan.bin"));
    ASSERT_EQ(request.size, QString::number(bytes.size()));
    ASSERT_TRUE(request.hash && request.hash->size() == 33) << "the transfer's hash and the sender's mark";
    const QString hash = request.hash->chopped(1);

    // The phone is at the relay first, as a receiving side is once it accepts; then it accepts.
    const std::string received = kamailioFolder + "/received.bin";
    ASSERT_EQ(phone.request({{"cmd", "relayReceive"},
                             {"relay", relay.address().toStdString()},
                             {"hash", hash.toStdString()},
                             {"size", bytes.size()},
                             {"file", received}}),
              true)
        << phone.lastError();
    ASSERT_TRUE(waitUntil([&] { return relay.isWaiting(hash.toLatin1()); }, 15000)) << "the phone reached the relay";
    const QString accept = talvano::FileTransferMessage::write(QStringLiteral("accept"), *request.name, bytes.size(),
                                                               hash + QStringLiteral("0"));
    ASSERT_NE(phone.request({{"cmd", "message"},
                             {"to", "sip:alice@talvano.test"},
                             {"content", {{"application/file-transfer", accept.toStdString()}}}}),
              nullptr)
        << phone.log();

    ASSERT_TRUE(waitUntil([&] { return !phone.eventsOf("relayReceived").empty(); }, 30000)) << phone.log();
    const auto done = phone.eventsOf("relayReceived").front();
    EXPECT_EQ(done.args[2], "") << done.args;
    EXPECT_EQ(done.args[1], bytes.size());
    QFile arrived(qs(received));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_TRUE(arrived.readAll() == bytes) << "the phone wrote other bytes";
    EXPECT_EQ(relay.pairedHashes(), std::vector<QByteArray>{hash.toLatin1()});

    ASSERT_EQ(transfers.state().transfers.size(), 1U);
    const talvano::FileTarget key = transfers.state().transfers.back();
    EXPECT_EQ(key.transferType, talvano::FileTransferType::send);
    EXPECT_TRUE(waitUntil(
        [&] { return transfers.transfer(key).state().transferState == talvano::FileTransferState::transferred; },
        15000))
        << "state " << static_cast<int>(transfers.transfer(key).state().transferState);
}

// A file the colleague's phone sends: its offer opens the transfer window, the user's Ok accepts it as a
// SIP MESSAGE through the registrar, and the bytes come through the relay into the downloads folder.
TEST_F(SipAppTest, AFileFromAColleaguesPhoneIsAcceptedInItsWindowAndArrivesTheSame) {
    testrelay::TestRelay relay;
    ASSERT_TRUE(relay.listen());
    parlotest::SipPeer phone;
    ASSERT_NO_FATAL_FAILURE(startBobPhone(phone, testEngine));
    ASSERT_NO_FATAL_FAILURE(startAliceThroughRelay(testEngine, relay));

    // offers are taken from colleagues only: the application knows Bob once its book has loaded
    ASSERT_TRUE(waitUntil([&] { return container().read(talvano::userContactsByNameProvider).count(QStringLiteral("bob")) > 0; }));
    const QByteArray bytes = fileBytes(talvano::FileTransferNotifier::chunkSize + 333);
    const std::string sent = kamailioFolder + "/drawing.bin";
    {
        QFile out(qs(sent));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    const QString offer = talvano::FileTransferMessage::write(QStringLiteral("request"), QStringLiteral("drawing.bin"),
                                                              bytes.size(), hash + QStringLiteral("1"));
    ASSERT_NE(phone.request({{"cmd", "message"},
                             {"to", "sip:alice@talvano.test"},
                             {"content", {{"application/file-transfer", offer.toStdString()}}}}),
              nullptr)
        << phone.log();

    // The transfer window asks; the user takes the file.
    talvano::FileTransferDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const platform::WindowId id : hub->windowIds()) {
                QWidget* shown = id == platform::mainWindowId ? nullptr : hub->window(id);
                dialog = shown ? shown->findChild<talvano::FileTransferDialog*>() : nullptr;
                // asking: Ok takes the file
                if (dialog && dialog->isVisible() && dialog->button(talvano::FileTransferButtonType::ok)->isVisibleTo(dialog) &&
                    dialog->statusText()->text().contains(QStringLiteral("Bob Brown")))
                    return true;
            }
            return false;
        },
        15000))
        << "no transfer window asked: "
        << (dialog ? dialog->statusText()->text().toStdString() + (dialog->isVisible() ? "" : " (hidden)") : "none");
    QTest::mouseClick(dialog->button(talvano::FileTransferButtonType::ok), Qt::LeftButton);

    // The acceptance reaches the phone; the application waits at the relay, and the phone sends.
    const auto answered = [&](const char* type) {
        return waitUntil([&] { return transferMessageTo(phone, type).has_value(); }, 15000);
    };
    ASSERT_TRUE(answered("accept")) << phone.log();
    ASSERT_TRUE(waitUntil([&] { return relay.isWaiting(hash.toLatin1()); }, 15000)) << "the application reached the relay";
    ASSERT_EQ(phone.request({{"cmd", "relaySend"},
                             {"relay", relay.address().toStdString()},
                             {"hash", hash.toStdString()},
                             {"file", sent}}),
              true)
        << phone.lastError();

    auto& transfers = container().notifier(talvano::fileTransferManagerProvider);
    ASSERT_EQ(transfers.state().transfers.size(), 1U);
    const talvano::FileTarget key = transfers.state().transfers.back();
    EXPECT_EQ(key.transferType, talvano::FileTransferType::recieve);
    auto& transfer = transfers.transfer(key);
    ASSERT_TRUE(waitUntil([&] { return transfer.state().transferState == talvano::FileTransferState::transferred; },
                          30000))
        << "state " << static_cast<int>(transfer.state().transferState) << "\n"
        << phone.log();
    ASSERT_TRUE(transfer.writtenPath().has_value());
    QFile arrived(*transfer.writtenPath());
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_TRUE(arrived.readAll() == bytes) << "other bytes in " << transfer.writtenPath()->toStdString();
    EXPECT_TRUE(waitUntil([&] { return !phone.eventsOf("relaySent").empty(); }, 15000)) << phone.log();
    EXPECT_EQ(phone.eventsOf("relaySent").front().args[1], bytes.size());
    // the receiving side says it is done
    EXPECT_TRUE(answered("finish")) << phone.log();
}

// What the registrar answers reaches the user as the sign-in's alert; the form stays for another try.
TEST_F(SipAppTest, ARegistrationTheServerRefusesIsSaidInAnAlertAndTheFormStays) {
    const struct {
        const char* user;
        const char* why;
        QString (talvano::TalvanoLocalizations::*alert)() const;
    } cases[] = {
        // the PBX's web password is alice's, bob's SIP password is another
        {"bob", "the SIP password differs", &talvano::TalvanoLocalizations::sipRegisterErrorAuth},
        {"closed", "the server is unavailable", &talvano::TalvanoLocalizations::sipRegisterServiceUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        hub.reset();
        testsupport::drainEvents();
        testsupport::resetEngineStandIn();
        ASSERT_NO_FATAL_FAILURE(start(testEngine));
        submit(c.user, alicePassword);
        const QString alert = (root()->localizations().*c.alert)();
        EXPECT_TRUE(waitUntil([&] { return testsupport::openAlertTexts(window()).contains(alert); }, 20000))
            << testsupport::openAlertTexts(window()).join(u'|').toStdString() << " registration "
            << registration().toStdString();
        EXPECT_FALSE(home());
        EXPECT_TRUE(login() && login()->isVisible());
    }
}

// Alone in its process (see CMakeLists.txt): a profile without an engine file runs the SIP engine,
// which maps the stack only once the sign-in needs it.
TEST_F(SipAppTest, AProfileWithoutAnEngineFileSignsInOnTheSipStack) {
    ASSERT_EQ(mappedObjects().find("liblinphone"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(start(nullptr));
    EXPECT_EQ(mappedObjects().find("liblinphone"), std::string::npos) << "a signed-out start mapped the stack";
    ASSERT_NO_FATAL_FAILURE(signIn("alice", alicePassword));
    EXPECT_NE(mappedObjects().find("liblinphone"), std::string::npos);
    EXPECT_TRUE(QDir(support + QStringLiteral("/sip-stack")).exists());
}

} // namespace
