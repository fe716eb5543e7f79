// The group search (what matches, what comes first), number resolution, the background search
// holders (stale results dropped, the previous result kept meanwhile) and the favourites.
#include "platform/json/ordered_json.h"

#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/favourites_notifier.h"
#include "talvano/state/search_call_details.h"
#include "talvano/state/talvano_state_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace talvano;

namespace {

// Fields not passed here, such as the login in name, the mail and the numbers, keep their
// defaults; a test that searches by them sets them afterwards.
Contact person(std::int64_t id, ContactType type, const char* name, std::optional<std::int64_t> pin = {},
               const char* domain = "dom") {
    Contact c;
    c.id = id;
    c.contactType = type;
    c.displayName = QString::fromUtf8(name);
    c.pin = pin;
    c.domainName = QString::fromUtf8(domain);
    return c;
}

ContactGroup group(std::int64_t id, const char* name, QList<Contact> contacts,
                   std::optional<std::int64_t> pin = {}) {
    ContactGroup g;
    g.id = id;
    g.displayName = QString::fromUtf8(name);
    // The size is taken before the list is moved into the group below; after the move the
    // parameter could no longer be relied on for it.
    g.childNum = static_cast<int>(contacts.size());
    g.contactType = ContactType::domain;
    g.contacts = std::move(contacts);
    g.domainName = QStringLiteral("dom");
    g.groupPin = pin;
    return g;
}

// "Group: member, member | Group: ..."
QString shown(const QList<ContactGroup>& groups) {
    // The text keeps the order of groups and members, so one string comparison covers content,
    // cutting and sorting. An empty list gives an empty string.
    QStringList parts;
    for (const auto& g : groups) {
        QStringList members;
        for (const auto& c : g.contacts)
            members << c.displayName;
        parts << g.displayName + QStringLiteral(": ") + members.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(" | "));
}

// The values are chosen so that each query hits known fields. Only Hunt has a group extension,
// 777, and its one member matches neither that nor the group name. In both other groups the entry
// with "ддс" stands behind another one, so its move to the front is visible.
QList<ContactGroup> sampleGroups() {
    Contact bob = person(1, ContactType::domain, "Bob", 201);
    bob.email = QStringLiteral("Bob@Example.test");
    bob.numbers = {pbxrest::AddressNumber{1, QStringLiteral("+7 900 111"), pbxrest::NumberType::mobile}};
    Contact carl = person(3, ContactType::domain, "Carl", 301);
    carl.name = QStringLiteral("CarlX");
    Contact zed = person(5, ContactType::domain, "Zed", 401);
    zed.numbers = {pbxrest::AddressNumber{2, QStringLiteral("ext-ABC"), pbxrest::NumberType::office}};
    return {group(10, "Sales", {bob, person(2, ContactType::domain, "Ann ДДС", 202), carl}),
            group(11, "Центр ДДС", {zed, person(6, ContactType::domain, "Дмитрий ддс", 402)}),
            group(12, "Hunt", {person(7, ContactType::domain, "Yan", 501)}, 777)};
}

} // namespace

// Matching ignores case and takes part of a text. If members match, the group is cut to them; if
// only the group itself matches, by name or extension, it keeps all its members. "ддс" shows the
// first rule: it is also in the name Центр ДДС, yet Zed is cut because Дмитрий matches. "центр"
// shows the second: no member matches, so both stay.
TEST(ContactSearch, MatchesNamesMailsLoginsPinsAndNumbersWithPriorityNamesFirst) {
    // For "2" the hits are the extensions 201, 202 and 402. Ids aren't searched, or Hunt with id
    // 12 would appear too. Центр ДДС moves ahead of Sales, and Ann ДДС ahead of Bob, because of
    // their names. For "40" Дмитрий with 402 passes Zed with 401 for the same reason, while
    // "центр" leaves the members in their stored order.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"zzz", ""},
        {"ддс", "Центр ДДС: Дмитрий ддс | Sales: Ann ДДС"},
        {"ДДС", "Центр ДДС: Дмитрий ддс | Sales: Ann ДДС"},
        {"2", "Центр ДДС: Дмитрий ддс | Sales: Ann ДДС, Bob"},
        {"777", "Hunt: Yan"},
        {"hUNT", "Hunt: Yan"},
        {"carlx", "Sales: Carl"},
        {"bob@example", "Sales: Bob"},
        {"900 1", "Sales: Bob"},
        {"abc", "Центр ДДС: Zed"},
        {"40", "Центр ДДС: Дмитрий ддс, Zed"},
        {"центр", "Центр ДДС: Zed, Дмитрий ддс"},
    };
    for (const auto& [query, expected] : cases) {
        const auto result = searchContactGroups(ContactQuery{sampleGroups(), QString::fromUtf8(query)});
        EXPECT_EQ(shown(result), QString::fromUtf8(expected)) << query;
    }
    // The group is cut to one member here, so childNum no longer equals the length of the list: it
    // still gives the size of the full group.
    const auto cut = searchContactGroups(ContactQuery{sampleGroups(), QStringLiteral("carl")});
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].childNum, 3) << "a cut group keeps its other fields";
    EXPECT_EQ(cut[0].id, 10);
}

TEST(ContactSearch, CustomComparatorRanksOnlyThePriorityText) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // A negative result puts the first name ahead. "a" and "b" give 0, so names aren't ordered
    // alphabetically, and two names that both hold the text are equal as well. In the last pair
    // neither name counts: one is Latin, and the other ends in a Latin "c". Retyping that letter
    // in Cyrillic would change the result to 1.
    for (const Case c : {Case{"ддс один", "два", -1}, Case{"два", "Отдел ДДС", 1}, Case{"a", "b", 0},
                         Case{"ддс", "ДдС", 0}, Case{"dds", "ддc", 0}}) {
        EXPECT_EQ(customComparator(person(1, ContactType::domain, c.a), person(2, ContactType::domain, c.b)),
                  c.expected)
            << c.a << " / " << c.b;
    }
}

TEST(SearchCallDetails, FirstMatchInBookOrderWithinTheDomain) {
    // Three entries share extension 300, so the result depends on list order alone. The entries of
    // the domain "other" have a login and an extension that nobody in "dom" has, so finding them
    // would show that the domain was ignored.
    Contact user = person(30, ContactType::domainUsers, "Ann User", 300);
    user.name = QStringLiteral("ann");
    Contact stranger = person(31, ContactType::domainUsers, "Bob Far", 310, "other");
    stranger.name = QStringLiteral("bob");
    const QList<Contact> contacts{person(10, ContactType::personal, "Ann Personal", 300),
                                  person(20, ContactType::domain, "Ann Domain", 300), user, stranger,
                                  person(40, ContactType::personal, "Elsewhere", 400, "other")};
    struct Case {
        const char* number;
        std::int64_t id;
        CallNumberType type;
    };
    // "300" stops at id 10, the first of the three. "ann" goes to id 30 by its login; the display
    // names that begin with Ann don't count. "400" and "bob" exist only in the other domain, so
    // they stay unknown, and an unknown number is typed sip even when it is all digits.
    for (const Case c : {Case{"300", 10, CallNumberType::pin}, Case{"ann", 30, CallNumberType::sip},
                         Case{"bob", -1, CallNumberType::sip}, Case{"400", -1, CallNumberType::sip},
                         Case{"", -1, CallNumberType::sip}}) {
        // A new log for each case keeps the positions fixed: entry 0 is the start of this search
        // and entry 1 its outcome.
        talvanotest::RecordingLogger log;
        const CallDetails details =
            searchCallDetails(QString::fromUtf8(c.number), contacts, QStringLiteral("dom"), &log);
        EXPECT_EQ(details.contact.id, c.id) << c.number;
        EXPECT_EQ(details.number, (CallNumber{c.type, QString::fromUtf8(c.number)})) << c.number;
        // value() gives an empty string when the entry is missing, so a lost log line fails the
        // check instead of reading past the end.
        EXPECT_TRUE(log.all.value(0).startsWith(
            QStringLiteral("contactForCallProvider: Trying to find contact for ")))
            << c.number;
        // An unknown caller still gets a usable contact: the dialled text becomes its display name
        // and the searched domain its own.
        if (c.id == -1) {
            EXPECT_EQ(details.contact.displayName, QString::fromUtf8(c.number));
            EXPECT_EQ(details.contact.domainName, "dom");
            EXPECT_EQ(log.all.value(1), QStringLiteral("contactForCallProvider: Nothing found for ") +
                                            QString::fromUtf8(c.number) +
                                            QStringLiteral(", treating it as unknown contact"));
        }
    }
}

class SearchHolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        container = fixture.make();
        // The user name is part of the key under which favourites are stored, so the keys checked
        // below begin with 100.
        auto s = std::make_shared<AuthorizationData>();
        s->userName = QStringLiteral("100");
        s->domainName = QStringLiteral("dom");
        container->notifier(authorizationDataProvider).setState(s);
    }
    // hasData() is false while a new search runs, even if the previous result is still held, so
    // this waits for the new result and doesn't return on the old one.
    bool waitForData(const auto& provider) {
        return QTest::qWaitFor([&] { return container->read(provider).hasData(); }, 10000);
    }
    talvanotest::StateFixture fixture;
    // Members are destroyed in reverse order, so the container goes before the fixture that made
    // it. Tests may also replace it with fixture.make() and keep the same settings box.
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(SearchHolderTest, OnlyTheNewestTextsResultIsPublishedAndThePreviousStaysMeanwhile) {
    container->notifier(persistentContactGroupsCacheProvider).setState(sampleGroups());
    std::vector<QString> published;
    // The subscription keeps the holder alive for the whole test; without a watcher it would be
    // dropped at the next turn of the event loop. Only finished results are recorded, so the
    // loading states in between don't count.
    auto watching =
        container->listen(contactGroupsSearchProvider(ContactType::domain), [&](const ContactSearchValue& v) {
            if (v.hasData())
                published.push_back(shown(v.value()));
        });
    EXPECT_TRUE(container->read(contactGroupsSearchProvider(ContactType::domain)).hasData())
        << "an empty text gives an empty list at once";

    auto& search = container->notifier(searchQueryProvider);
    // Both texts are set without a turn of the event loop between them, so the search for "2" is
    // overtaken before its result can be delivered.
    search.setState(QStringLiteral("2"));
    search.setState(QStringLiteral("777"));
    const auto first = container->notifier(contactGroupsSearchProvider(ContactType::domain)).generation();
    ASSERT_TRUE(waitForData(contactGroupsSearchProvider(ContactType::domain)));
    QTest::qWait(50); // the stale result, if it came later, would be published by now
    // Exactly one entry is expected: neither the hits for "2" nor the empty list from the start
    // may appear.
    EXPECT_EQ(published, std::vector<QString>{QStringLiteral("Hunt: Yan")});

    search.setState(QStringLiteral("carl"));
    const auto during = container->read(contactGroupsSearchProvider(ContactType::domain));
    EXPECT_TRUE(during.isLoading());
    ASSERT_TRUE(during.hasValue());
    EXPECT_EQ(shown(*during.valueOrNull()), "Hunt: Yan") << "the last result stays while the next runs";
    // A new text raises the generation, so a result of the earlier search can be told from one of
    // the current search.
    EXPECT_GT(container->notifier(contactGroupsSearchProvider(ContactType::domain)).generation(), first);
    ASSERT_TRUE(waitForData(contactGroupsSearchProvider(ContactType::domain)));
    EXPECT_EQ(published.back(), "Sales: Carl");

    // Later cache changes do not restart the search; a new text reads the cache again.
    container->notifier(persistentContactGroupsCacheProvider).setState({});
    QTest::qWait(20);
    EXPECT_EQ(shown(container->read(contactGroupsSearchProvider(ContactType::domain)).value()),
              "Sales: Carl");
    // "car" would still match Carl in the old groups, so the empty result proves that the cleared
    // cache was read.
    search.setState(QStringLiteral("car"));
    ASSERT_TRUE(waitForData(contactGroupsSearchProvider(ContactType::domain)));
    EXPECT_EQ(shown(container->read(contactGroupsSearchProvider(ContactType::domain)).value()), "");

    // Clearing the text needs no wait: the empty list is there at once, as at the start.
    search.setState(QString());
    EXPECT_TRUE(container->read(contactGroupsSearchProvider(ContactType::domain)).hasData());
}

TEST_F(SearchHolderTest, AResultForAHolderThatWentIsIgnored) {
    container->notifier(persistentContactGroupsCacheProvider).setState(sampleGroups());
    container->notifier(searchQueryProvider).setState(QStringLiteral("2"));
    {
        // The subscription lives only in this block, so it ends while the search is still running.
        auto watching =
            container->listen(contactGroupsSearchProvider(ContactType::domain), [](const auto&) {});
        EXPECT_TRUE(container->read(contactGroupsSearchProvider(ContactType::domain)).isLoading());
    }
    // The holder isn't removed at the moment its last watcher goes but when the event loop turns,
    // so that turn has to come before the check.
    talvanotest::turnEventLoop();
    EXPECT_FALSE(container->contains(contactGroupsSearchProvider(ContactType::domain)))
        << "dropped unwatched";
    // This gives the background search time to finish. Its late result must neither bring the
    // holder back nor leave a warning in the log.
    QTest::qWait(100);
    EXPECT_FALSE(container->contains(contactGroupsSearchProvider(ContactType::domain)));
    EXPECT_TRUE(fixture.log.warnings.isEmpty()) << fixture.log.warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SearchHolderTest, FavouritesArePerBookStoredPerUserAndSearchedAsOneGroup) {
    // Two contacts share id 7 in different books, so a favourite looked up by id alone would bring
    // in both.
    Contact personal7 = person(7, ContactType::personal, "Pers Seven", 207);
    Contact domain7 = person(7, ContactType::domain, "Dom Seven", 702);
    Contact user8 = person(8, ContactType::domainUsers, "User Eight", 800);
    user8.name = QStringLiteral("u2");
    Contact user9 = person(9, ContactType::domainUsers, "User Nine", 900);
    // Favourites are stored as ids only, so the contacts have to be in the cache for the list
    // below to show their names.
    container->notifier(persistentContactsCacheProvider).setState({personal7, domain7, user8, user9});

    // user8 is added twice and must end up stored once, and removing user9 must leave user8 in
    // place. Nothing is added to the domain book, so reading it below must not write a key either.
    container->notifier(favouritesProvider(ContactType::personal)).addContact(personal7);
    container->notifier(favouritesProvider(ContactType::domainUsers)).addContact(user8);
    container->notifier(favouritesProvider(ContactType::domainUsers)).addContact(user9);
    container->notifier(favouritesProvider(ContactType::domainUsers)).addContact(user8);
    container->notifier(favouritesProvider(ContactType::domainUsers)).removeContact(user9);
    EXPECT_TRUE(container->read(favouritesProvider(ContactType::domain)).isEmpty());

    QStringList favs;
    for (const auto& c : container->read(allFavsProvider))
        favs << c.displayName;
    EXPECT_EQ(favs, (QStringList{"Pers Seven", "User Eight"}))
        << "the domain entry with the same id is not one";

    // The stored values are turned back into integers, so the check covers what is in the settings
    // box and not the state of the notifier.
    const auto stored = [&](const char* key) {
        QList<std::int64_t> ids;
        for (const auto& v : fixture.settingsBox->get(QString::fromLatin1(key)).toList())
            ids << v.toInteger();
        return ids;
    };
    EXPECT_EQ(stored("100ContactType.personalfavs"), (QList<std::int64_t>{7}));
    EXPECT_EQ(stored("100ContactType.domainUsersfavs"), (QList<std::int64_t>{8}));
    EXPECT_FALSE(fixture.settingsBox->containsKey(QStringLiteral("100ContactType.domainfavs")));

    // Pers Seven matches through extension 207 and User Eight through the login u2, as 800 has no
    // 2. Hits from different books are put into one made-up group with id -1.
    container->notifier(searchQueryProvider).setState(QStringLiteral("2"));
    auto watching = container->listen(favContactsSearchProvider, [](const auto&) {});
    ASSERT_TRUE(waitForData(favContactsSearchProvider));
    const auto result = container->read(favContactsSearchProvider).value();
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].id, -1);
    EXPECT_EQ(result[0].contactType, ContactType::fav);
    EXPECT_EQ(result[0].domainName, "dom");
    EXPECT_EQ(shown(result), "Fav Contacts: Pers Seven, User Eight");

    // Another signed-in user has favourites of their own; the first user's come back with them.
    auto other = std::make_shared<AuthorizationData>();
    other->userName = QStringLiteral("200");
    other->domainName = QStringLiteral("dom");
    // The container stays the same, so the favourites have to follow the change of user by
    // themselves, both in content and in the key they write to.
    container->notifier(authorizationDataProvider).setState(other);
    EXPECT_TRUE(container->read(favouritesProvider(ContactType::personal)).isEmpty());
    EXPECT_EQ(container->notifier(favouritesProvider(ContactType::personal)).key(),
              "200ContactType.personalfavs");
    // The subscription belongs to the container that the next line destroys, so it is released
    // first.
    watching = {};
    container = fixture.make();
    // The new container starts without any state, so the ids can only come from the settings box.
    // No domain is set this time: the key is made of the user name and the book.
    auto first = std::make_shared<AuthorizationData>();
    first->userName = QStringLiteral("100");
    container->notifier(authorizationDataProvider).setState(first);
    EXPECT_EQ(container->read(favouritesProvider(ContactType::domainUsers)), (QList<std::int64_t>{8}));
    EXPECT_EQ(container->notifier(favouritesProvider(ContactType::domainUsers)).getCurrent(),
              (QList<std::int64_t>{8}));
}

TEST_F(SearchHolderTest, AStoredValueThatIsNoListOfIntegersFailsTheFavourites) {
    // One value is no list at all, and the other is a list with one good and one bad element. The
    // good element isn't kept: the whole read fails.
    for (const platform::StoreValue& bad : {platform::StoreValue(QStringLiteral("7")),
                                            platform::StoreValue(platform::StoreValue::List{1, "x"})}) {
        // The value is stored before the new container exists, so its first read of the favourites
        // already meets it.
        fixture.settingsBox->put(QStringLiteral("100ContactType.domainfavs"), bad);
        container = fixture.make();
        auto s = std::make_shared<AuthorizationData>();
        s->userName = QStringLiteral("100");
        container->notifier(authorizationDataProvider).setState(s);
        EXPECT_ANY_THROW(container->read(favouritesProvider(ContactType::domain)));
        // Each book has its own key, so a bad value in one doesn't stop the others.
        EXPECT_NO_THROW(container->read(favouritesProvider(ContactType::personal)));
    }
}
