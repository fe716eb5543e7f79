// The three books over HTTPS from the fake PBX: nothing while signed out, the 1 s wait, the
// caches the app-wide state controller keeps (also through a reload), a failing book left out,
// the lookups, the reported states and the online list.
#include "platform/json/ordered_json.h"

#include "talvano/api/api_test_fixture.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/contact_sources.h"

using namespace std::chrono_literals;
using apitest::qs;
using talvano::Contact;
using talvano::ContactGroup;
using talvano::ContactType;
using json = nlohmann::ordered_json;

namespace {

// 57 is the id under which SetUp stores the personal book, so the path and the test data have to
// change together.
const std::string personalPath = "/webapi/user/57/contacts";
const std::string domainPath = "/webapi/domain/contacts";
const std::string usersPath = "/webapi/domain/contacts/users";

// The helpers keep the list order, so comparing their result checks the sorting as well as the
// names.
QStringList namesOf(const QList<Contact>& contacts) {
    QStringList out;
    for (const auto& c : contacts)
        out << c.displayName;
    return out;
}

QStringList namesOf(const QList<ContactGroup>& groups) {
    QStringList out;
    for (const auto& g : groups)
        out << g.displayName;
    return out;
}

// The fixture lets every test start with a filled server, a container and caches that are already
// being kept. A test that calls makeContainer() again has to call keepCaches() again too, because
// the controller belongs to the container.
class ContactBooksTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        // The data is changed before the base SetUp runs, so whatever that sets up already finds
        // the extra entries.
        server.editData([](fakepbx::FakePbxData& d) {
            // The two entries are first stored as a plain array and then wrapped into group 501
            // below. The pin comes once as a string and once as a number, so both forms have to be
            // read. The names test the sort: "Я" has a lower code point than "а", so a plain
            // comparison would put Яна first, while the lower-case order puts анна first.
            d.personalContacts[57] = json::array(
                {{{"id", 9001},
                  {"groupId", 501},
                  {"name", "Яна Клиент"},
                  {"pin", "102"},
                  {"email", "yana@example.org"},
                  {"numbers",
                   json::array({{{"id", 11}, {"number", "+79261112233"}, {"numberType", "mobile"}}})}},
                 {{"id", 9002}, {"groupId", 501}, {"name", "анна Клиент"}, {"pin", 555}}});
            // The right side is built completely, with a copy of the old array inside it, before
            // it is assigned, so the slot can be read and replaced in one statement.
            d.personalContacts[57] = json::array({{{"id", 501},
                                                   {"name", "Мои"},
                                                   {"ownerType", "usergroup"},
                                                   {"contacts", d.personalContacts[57]}}});
            // This user joins group 1 with a state the client can't map. The online list must
            // still show him, and his name sorts before Иван Иванов in the same group.
            fakepbx::FakePbxUser weird;
            weird.id = 62;
            weird.login = "novikov";
            weird.displayName = "Борис Новиков";
            weird.pin = "105";
            weird.groupId = 1;
            weird.state = "on_vacation"; // no state the client knows
            d.users.push_back(weird);
        });
        ApiFixture::SetUp();
        keepCaches();
    }

    // The app-wide state controller fills the caches from its creation on.
    void keepCaches() { (void)container->notifier(talvano::appStateControllerProvider); }

    QList<Contact> cachedContacts() { return container->read(talvano::persistentContactsCacheProvider); }
    QList<ContactGroup> cachedGroups() {
        return container->read(talvano::persistentContactGroupsCacheProvider);
    }

    // The sum covers the requests recorded since the last clearRequests(), so a test that expects
    // zero has to clear first if books were loaded before.
    std::size_t bookRequests() {
        return server.requests("GET", personalPath).size() + server.requests("GET", domainPath).size() +
               server.requests("GET", usersPath).size();
    }

    // Signs in, lets the 1 s pass and waits until the caches hold all three books.
    void signInAndLoad() {
        signIn();
        timers.advance(1s);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Distinct book types are counted, not groups: the personal book gives one group
                // and the others two each, so a group count could be reached with a book still
                // missing. The replies come over a real connection, so this waits in real time
                // although the timers are advanced by hand.
                QSet<ContactType> books;
                for (const auto& g : cachedGroups())
                    books.insert(g.contactType);
                return books.size() == 3;
            },
            10000));
    }
};

TEST_F(ContactBooksTest, SignedOutNothingIsRequestedAndSignInRequestsAfterOneSecond) {
    const auto all = container->read(talvano::allContactsProvider);
    ASSERT_TRUE(all.hasData()) << "empty at once without a session";
    EXPECT_TRUE(all.value().isEmpty());
    EXPECT_TRUE(container->read(talvano::allContactGroupsProvider).hasData());
    // Five seconds is well past the 1 s wait, so a request scheduled without a session would have
    // gone out by now.
    timers.advance(5s);
    settle();
    EXPECT_EQ(bookRequests(), 0u);

    signIn();
    // 999 ms and then 1 ms check both sides of the limit: nothing may go out before it, and all
    // three requests must follow once it is reached.
    timers.advance(999ms);
    settle(200);
    EXPECT_EQ(bookRequests(), 0u) << "no request before the second has passed";
    timers.advance(1ms);
    ASSERT_TRUE(waitForRequests("GET", personalPath));
    ASSERT_TRUE(waitForRequests("GET", domainPath));
    ASSERT_TRUE(waitForRequests("GET", usersPath));
    EXPECT_EQ(server.requests("GET", usersPath)[0].rawQuery, "domain=demo.vats.test");

    // Signing out and in again within the second sends nothing for the first session.
    server.clearRequests();
    // The sequence ends signed out with the second's wait still running. Advancing 3 s would let
    // that wait expire, so a count of zero shows that signing out cancelled it. The count starts
    // from zero because the earlier requests were just cleared.
    signOut();
    signIn();
    signOut();
    timers.advance(3s);
    settle(200);
    EXPECT_EQ(bookRequests(), 0u);
}

TEST_F(ContactBooksTest, CachesHoldTheBooksInOrderWithLookupsStatesAndTheOnlineList) {
    signInAndLoad();
    // Books come in the order personal, domain, users, and names are sorted inside each group
    // only. That is why Администратор stands after Иван Иванов: he belongs to the later group
    // Поддержка. The sum is 2 + 3 + 5 = 10 contacts.
    EXPECT_EQ(namesOf(cachedContacts()),
              (QStringList{"анна Клиент", "Яна Клиент",                        // personal, lower-case order
                           "Логистика Плюс", "ООО «Ромашка»", "Охрана здания", // domain: Партнёры, Службы
                           "Борис Новиков", "Иван Иванов", // users: Отдел продаж
                           "Администратор", "Мария Петрова", "Пётр Сидоров"}));
    EXPECT_EQ(namesOf(cachedGroups()),
              (QStringList{"Мои", "Партнёры", "Службы", "Отдел продаж", "Поддержка"}));
    // Index 3 is Отдел продаж. Its list has two members, Борис and Иван, yet childNum is 3 because
    // the signed-in user still counts there.
    const auto users = cachedGroups()[3];
    EXPECT_EQ(users.childNum, 3) << "the signed-in user is counted but left out";
    EXPECT_EQ(users.groupPin, 200);

    const auto byLogin = container->read(talvano::userContactsByNameProvider);
    EXPECT_EQ(byLogin.count(QStringLiteral("demo")), 0u);
    ASSERT_EQ(byLogin.count(QStringLiteral("ivanov")), 1u);
    const Contact ivanov = byLogin.at(QStringLiteral("ivanov"));
    EXPECT_EQ(container->read(talvano::contactsByIdProvider(ContactType::domainUsers)).at(58).displayName,
              "Иван Иванов");
    // Id 58 belongs to a user, so the personal lookup must not find it: ids are looked up within
    // one book.
    EXPECT_EQ(container->read(talvano::contactsByIdProvider(ContactType::personal)).count(58), 0u);
    const auto info = container->read(talvano::contactGroupInfoProvider(ContactType::domainUsers));
    ASSERT_EQ(info.count(ivanov), 1u);
    EXPECT_EQ(namesOf(info.at(ivanov)), QStringList{"Отдел продаж"});
    // A type that is no book gives an empty map here, whereas contactGroupsProvider fails for the
    // same key.
    EXPECT_TRUE(container->read(talvano::contactGroupInfoProvider(ContactType::group)).empty());

    EXPECT_EQ(container->read(talvano::contactPresenceProvider(ivanov)), pbxrest::UserState::opTalking);
    // With Мария moved to the front, the others keep their cache order, so Администратор comes
    // last although his name sorts first.
    EXPECT_EQ(namesOf(container->read(talvano::onlineContactsProvider)),
              (QStringList{"Мария Петрова", "Борис Новиков", "Иван Иванов", "Администратор"}))
        << "operators first; the unknown state counts as online, offline does not";

    // Number resolution over the caches: the personal entry wins over the user with its extension.
    auto& directory = *container->read(talvano::appStateServicesProvider).contacts;
    // Яна has extension 102 and stands in the personal book, which the cache puts first, so she is
    // found before any user. The number type tells how the match was made: pin for an extension,
    // sip for a login.
    const auto byPin = directory.searchCallDetails(QStringLiteral("102"), QStringLiteral("demo.vats.test"));
    EXPECT_EQ(byPin.contact.displayName, "Яна Клиент");
    EXPECT_EQ(byPin.number.type, talvano::CallNumberType::pin);
    const auto byName =
        directory.searchCallDetails(QStringLiteral("ivanov"), QStringLiteral("demo.vats.test"));
    EXPECT_EQ(byName.contact, ivanov);
    EXPECT_EQ(byName.number.type, talvano::CallNumberType::sip);
    // The login exists, but only in demo.vats.test. With another domain the result is the unknown
    // contact, marked by id -1.
    EXPECT_EQ(directory.searchCallDetails(QStringLiteral("ivanov"), QStringLiteral("other.test")).contact.id,
              -1);
    EXPECT_EQ(directory.contactJsonByName(QStringLiteral("ivanov"))["id"], 58);
    EXPECT_EQ(directory.contactJsonById(QStringLiteral("9001"))["displayName"], "Яна Клиент");

    signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cachedContacts().isEmpty() && cachedGroups().isEmpty(); }, 5000))
        << "after sign-out the caches hold the empty all-lists";
}

TEST_F(ContactBooksTest, AReloadKeepsTheCachesAndAFailingBookIsLeftOut) {
    struct Case {
        const char* what;
        std::function<void(fakepbx::FakePbxServer&)> fault;
    };
    // Both faults hit only the domain book, one at the HTTP level and one while reading the reply.
    // An empty pin in a single entry is enough to fail the whole book.
    const Case cases[] = {
        {"the request fails",
         [](fakepbx::FakePbxServer& s) {
             s.script("GET", domainPath, fakepbx::ScriptedAnswer::json(500, "{}"));
         }},
        {"one entry's extension cannot be read",
         [](fakepbx::FakePbxServer& s) {
             s.editData([](fakepbx::FakePbxData& d) {
                 d.domainContacts[0]["contacts"].push_back(
                     {{"id", 7999}, {"groupId", 301}, {"name", "Без номера"}, {"pin", ""}});
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round gets its own container, so no cached list or error from the round before can
        // satisfy the checks.
        makeContainer();
        keepCaches();
        signInAndLoad();
        const auto before = cachedContacts();
        ASSERT_EQ(before.size(), 10);

        // The fault is set only after a good load, so the reload has earlier groups to keep
        // showing.
        c.fault(server);
        container->invalidate(talvano::domainContactGroupsProvider);
        const auto reloading = container->read(talvano::contactGroupsProvider(ContactType::domain));
        EXPECT_TRUE(reloading.isLoading());
        ASSERT_TRUE(reloading.hasValue()) << "the book shows its last groups meanwhile";
        EXPECT_EQ(reloading.valueOrNull()->size(), 2);
        // The timers aren't advanced here, so the reload is still in its 1 s wait and has neither
        // succeeded nor failed.
        settle();
        EXPECT_EQ(cachedContacts(), before) << "the cache keeps its list while the reload runs";

        timers.advance(1s);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return container->read(talvano::contactGroupsProvider(ContactType::domain)).hasError(); },
            10000));
        // Dropping the book takes its two groups from five, leaving three, and its three contacts
        // from ten, leaving seven.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cachedGroups().size() == 3; }, 10000));
        EXPECT_EQ(namesOf(cachedGroups()), (QStringList{"Мои", "Отдел продаж", "Поддержка"}));
        EXPECT_EQ(cachedContacts().size(), 7);
        // The groups provider carries the error, while the providers derived from it give empty
        // results, so their readers need no error handling.
        EXPECT_TRUE(container->read(talvano::contactsProvider(ContactType::domain)).value().isEmpty());
        EXPECT_TRUE(container->read(talvano::contactsByIdProvider(ContactType::domain)).empty());

        // Both faults are undone whichever was used. Only the domain book is replaced, so the
        // entries added in SetUp stay for the next round.
        server.clearScripts();
        server.editData([](fakepbx::FakePbxData& d) {
            d.domainContacts = fakepbx::FakePbxData::demo("x").domainContacts;
        });
        signOut();
    }
}

TEST_F(ContactBooksTest, TheOnlineListKeepsItsUsersWhileTheBookReloadsAndThenShowsTheNewOnes) {
    signInAndLoad();
    const QStringList before{"Мария Петрова", "Борис Новиков", "Иван Иванов", "Администратор"};
    ASSERT_EQ(namesOf(container->read(talvano::onlineContactsProvider)), before);

    // The same users come again, one renamed and one now online.
    server.editData([](fakepbx::FakePbxData& d) {
        // sidorov was offline and missing from the list, so his arrival proves that new states are
        // used; the new name of ivanov proves the same for names.
        for (auto& u : d.users) {
            if (u.login == "ivanov")
                u.displayName = "Иван Иванов-Петров";
            if (u.login == "sidorov")
                u.state = "Online";
        }
    });
    container->invalidate(talvano::domainUserContactGroupsProvider);
    settle();
    EXPECT_EQ(namesOf(container->read(talvano::onlineContactsProvider)), before)
        << "the list stays while the reload runs";

    timers.advance(1s);
    const QStringList after{"Мария Петрова", "Пётр Сидоров", "Борис Новиков", "Иван Иванов-Петров",
                            "Администратор"};
    // The whole list is compared, so order counts too: Пётр comes in behind Мария, ahead of the
    // rest. If the wait runs out, the message shows the list that was there instead.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return namesOf(container->read(talvano::onlineContactsProvider)) == after; }, 10000))
        << namesOf(container->read(talvano::onlineContactsProvider)).join(u',').toStdString();
}

TEST_F(ContactBooksTest, TheDomainInTheUsersQueryIsPercentEncoded) {
    // The domain is changed before a new container is made, so the sign-in below works with the
    // new name. The plus sign matters because many servers read a bare "+" in a query as a space;
    // it has to travel as %2B.
    server.editData([](fakepbx::FakePbxData& d) { d.domainName = "demo+1.vats.test"; });
    makeContainer();
    keepCaches();
    signInAndLoad();
    ASSERT_FALSE(server.requests("GET", usersPath).empty());
    EXPECT_EQ(server.requests("GET", usersPath)[0].rawQuery, "domain=demo%2B1.vats.test");
    // Encoding is for the query alone: the group keeps the plain name.
    EXPECT_EQ(cachedGroups().last().domainName, "demo+1.vats.test");
}

TEST_F(ContactBooksTest, AnyOtherKeyIsNoBook) {
    // Only personal, domain and domainUsers are books. The error arrives through the future, so it
    // has to be run to the end for the exception to show.
    for (const ContactType type :
         {ContactType::unknown, ContactType::group, ContactType::fav, ContactType::online}) {
        EXPECT_ANY_THROW(apitest::run(container->future(talvano::contactGroupsProvider(type))))
            << talvano::contactTypeText(type).toStdString();
    }
}

} // namespace
