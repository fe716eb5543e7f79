// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano_state_fixture.h"

#include "support/run_task.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/user_provider.h"

#include <gtest/gtest.h>

namespace {

// One container serves all three reads (no session, a session, the session cleared), so the user
// value has to follow each change of the session instead of keeping its first result.
TEST(UserProvider, FollowsTheSessionWithThePlaceholderWhileSignedOut) {
    talvanotest::RecordingLogger log;
    platform::VirtualTimerFactory timers{log};
    platform::ProviderContainer container(log, timers);
    const talvano::AppUser anon = container.read(talvano::userProvider);
    EXPECT_TRUE(anon.anon);
    EXPECT_EQ(anon.fullId(), "???@???");
    EXPECT_EQ(anon.toString(),
              "AppUser(anon: true, userName: ???, userDisplayName: ???, domainName: ???, "
              "userId: 0, userType: 0, isRoot: false, isSupervisor: false, isOperator: false)");

    auto session = std::make_shared<talvano::AuthorizationData>();
    session->userName = QStringLiteral("101");
    session->userDisplayName = QStringLiteral("Ann Lee");
    session->domainName = QStringLiteral("demo.example");
    session->userId = 7;
    session->userType = 3;
    session->isRoot = true;
    session->isOperator = true;
    container.notifier(talvano::authorizationDataProvider).setState(session);
    const talvano::AppUser user = container.read(talvano::userProvider);
    // The fields go by position. The last three are isRoot, isSupervisor and isOperator, so true,
    // false, true matches a session that sets the first and the last.
    EXPECT_EQ(user, (talvano::AppUser{false, QStringLiteral("101"), QStringLiteral("Ann Lee"),
                                      QStringLiteral("demo.example"), 7, 3, true, false, true}));
    EXPECT_EQ(user.fullId(), "101@demo.example");
    EXPECT_EQ(talvano::AppUser::fromJson(user.toJson()), user);
    // The JSON type keeps insertion order, so this pins the order of the written keys; the round
    // trip above would pass with the keys in another order.
    EXPECT_EQ(user.toJson().begin().key(), "anon");

    container.notifier(talvano::authorizationDataProvider).setState(nullptr);
    EXPECT_EQ(container.read(talvano::userProvider), talvano::AppUser::signedOut());
}

TEST(UserProvider, UserSettingsAreNoneWithoutASession) {
    talvanotest::RecordingLogger log;
    platform::VirtualTimerFactory timers{log};
    platform::ProviderContainer container(log, timers);
    // The settings come from an asynchronous provider, so its future is run to completion here
    // before the result is compared.
    const auto settings = testsupport::runTask(container.future(talvano::userSettingsProvider));
    EXPECT_EQ(settings, std::nullopt);
}

} // namespace

namespace {

TEST(DetailsHolders, DetailsViewIsHeldWeaklyAndTheHomeListStartsOnContacts) {
    talvanotest::RecordingLogger log;
    platform::VirtualTimerFactory timers{log};
    platform::ProviderContainer container(log, timers);
    EXPECT_TRUE(container.read(talvano::detailsProvider).isNull());
    auto view = std::make_unique<QObject>();
    // QPointer does not own the view. The unique_ptr still does, so the reset below destroys the
    // object and the held pointer turns null with no further setState.
    container.notifier(talvano::detailsProvider).setState(QPointer<QObject>(view.get()));
    EXPECT_EQ(container.read(talvano::detailsProvider).data(), view.get());
    view.reset();
    EXPECT_TRUE(container.read(talvano::detailsProvider).isNull()) << "a view that is gone reads as none";
    EXPECT_EQ(container.read(talvano::menuKeyProvider), talvano::MenuKey::contacts);
}

} // namespace
