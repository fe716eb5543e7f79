#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano_state_fixture.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "platform/parlo/parlosim.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/user_provider.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// A chat store that records what reaches it.
class RecordingChats final : public talvano::ChatService {
public:
    void newChatMessage(const QString& chatId, talvano::ReceivedChatMessage message) override;
    QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call,
                                                             platform::WindowId fromWindowId) override;
    std::vector<std::pair<QString, talvano::ReceivedChatMessage>> messages;
    std::vector<std::pair<QString, platform::WindowId>> calls;
};

class RecordingTransfers final : public talvano::FileTransferService {
public:
    void incomingTransferMessage(const QString& peer, const QString& body) override;
    QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call) override;
    std::vector<std::pair<QString, QString>> messages;
    QStringList calls;
};

// A domain user as the books would build it.
talvano::Contact domainUser(std::int64_t id, const QString& displayName, const QString& domainName,
                            const QString& login);

// A contact book with a few domain users.
class SmallDirectory final : public talvano::ContactDirectory {
public:
    talvano::CallDetails searchCallDetails(const QString& text, const QString& domainName) const override;
    std::optional<talvano::Contact> userContactByName(const QString& login) const override;
    platform::Json contactJsonById(const QString& id) const override;
    platform::Json contactJsonByName(const QString& login) const override;
    std::vector<talvano::Contact> users;
    mutable QStringList searched;
};

class RecordingScreen final : public talvano::ScreenContext {
public:
    const talvano::TalvanoLocalizations& localizations() const override;
    void simpleAlert(talvano::AlertType type, const QString& title, const QString& text) override;
    struct Alert {
        talvano::AlertType type;
        QString title;
        QString text;
    };
    talvano::TalvanoLocalizations texts;
    std::vector<Alert> alerts;
};

std::shared_ptr<talvano::AuthorizationData> session(const QString& user = QStringLiteral("100"),
                                                    const QString& domain = QStringLiteral("demo.example"));

// The main window's state over a real store and the engine stand-in behind the real
// binding, with the container's timers in virtual time.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The container as the shell makes it; extra overrides go first.
    void makeContainer(std::vector<platform::Override> extra = {});

    // A fresh container and a fresh engine (not started).
    void restart(std::vector<platform::Override> extra = {});

    talvano::AppStateNotifier& app();
    talvano::AppState appState();

    void signIn(std::shared_ptr<talvano::AuthorizationData> s = session());

    // Engine started and the application's account registered.
    void startRegistered();

    // Signed in as a user with PIN 7001 and Ann (201) in the directory, the account registered.
    void startSignedInWithAnn();

    bool advanceUntil(const std::function<bool()>& done, int maxEngineMs = 5000);

public:
    static nlohmann::json command(const nlohmann::json& c);
    static std::vector<nlohmann::json> entriesOf(const std::string& op);

protected:
    talvanotest::StateFixture fixture;
    QString engineFolder;
    std::shared_ptr<talvano::EngineInstance> instance;
    platform::Box* devicesBox = nullptr;
    std::shared_ptr<SmallDirectory> directory = std::make_shared<SmallDirectory>();
    std::shared_ptr<RecordingChats> chats = std::make_shared<RecordingChats>();
    std::shared_ptr<RecordingTransfers> transfers = std::make_shared<RecordingTransfers>();
    std::optional<pbxrest::User> userSettings;
    talvano::AppStateServices services;
    std::unique_ptr<platform::ProviderContainer> container;
};

} // namespace apptest
