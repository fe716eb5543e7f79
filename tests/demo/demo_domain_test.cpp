// The demo domain that scripts/run serves, read through the application's own Api,
// decoders and trust path, and checked against the engine stand-in's demo scenario.
#include "talvano/api/api_test_fixture.h"

#include "fixtures/fake_pbx/demo_domain.h"
#include "fixtures/fake_pbx/demo_pages.h"
#include "platform/async/qt_timer_factory.h"
#include "platform/rest/extra_ca.h"
#include "platform/rest/rest_client.h"
#include "platform/store/store.h"
#include "support/test_env.h"
#include "talvano/models/contact_group.h"
#include "talvano/models/webview/campaign_client_call.h"
#include "talvano/models/webview/webview_message.h"
#include "talvano/utils/format_helpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <map>
#include <set>

using apitest::qs;
using apitest::run;

namespace {

// Handed to both the server options and the demo data builder, so the tests sign in to either kind
// of account with one password.
const std::string demoPassword = "demo-Passw0rd";

// Returns the options by value, because the fixture passes them straight into the initializer of
// its server member, before SetUp runs.
fakepbx::FakePbxOptions demoOptions() {
    fakepbx::FakePbxOptions options;
    options.password = demoPassword;
    options.data = fakepbx::DemoDomain::build(demoPassword);
    return options;
}

// One letter of the script anywhere is enough, so a name that mixes scripts satisfies both this
// helper and hasLatin; callers that want a purely Latin name have to ask both.
bool hasCyrillic(const QString& text) {
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return cyrillic.match(text).hasMatch();
}

bool hasLatin(const QString& text) {
    static const QRegularExpression latin(QStringLiteral("\\p{Latin}"));
    return latin.match(text).hasMatch();
}

// A main window's provider container whose Api trusts the demo's authority the way
// the application does: read from the CA file the run command hands over.
class DemoDomainTest : public ::testing::Test {
protected:
    // The order matters: the authority's certificate has to be on disk before the container is
    // built, because the override reads it while the container is being constructed.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile ca(caPath);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(QByteArray::fromStdString(server.certificates()->caCertificatePem()));
        // Closing flushes the buffered bytes. readExtraCaFile opens the path on its own and could
        // otherwise see an empty or cut-off file.
        ca.close();
        container = std::make_unique<platform::ProviderContainer>(
            log, timers,
            std::vector<platform::Override>{talvano::apiTrustedCaProvider.overrideWithValue(
                std::optional<QSslCertificate>(platform::readExtraCaFile(caPath)))});
        // Set before a test body first asks for the Api, so its requests go to the server of this
        // very test.
        container->notifier(talvano::endpointProvider).setState(qs(server.endpoint()));
    }

    // Read from the container on each call and not kept by the fixture, so a test works with
    // whatever Api the container holds at that moment, before as well as after signIn changes the
    // session.
    talvano::Api& api() { return *container->read(talvano::apiProvider); }

    // Makes the sign-in request first and publishes the session after it. If the request throws,
    // the session provider is left as it was. The tests that go on to read settings, contacts or
    // history call this before they do.
    pbxrest::AuthData signIn(const std::string& login, const std::string& password) {
        auto answer = run(api().auth(QString::fromLatin1(fakepbx::DemoDomain::domainName), qs(login),
                                     qs(password), QStringLiteral("demo-device"), std::nullopt, true));
        container->notifier(talvano::authorizationDataProvider)
            .setState(std::make_shared<talvano::AuthorizationData>(
                talvano::AuthorizationData::fromSignIn(answer.token, answer.refreshToken, qs(password))));
        return answer;
    }

    // A page of the demo PBX as the embedded browser fetches it: no API token, a form body.
    platform::RestResponse fetchPage(platform::HttpMethod method, const QString& url,
                                     std::vector<platform::RestParameter> form = {}) {
        // A client of its own, given the server's certificate directly, so nothing of the
        // container's session gets into the request. It may be a local because run returns only
        // with the finished response.
        platform::RestClient client(log, server.caCertificate());
        platform::RestRequest r;
        r.method = method;
        r.baseUrl = url;
        // A form passed along with another method is ignored; the GET callers leave it empty.
        if (method == platform::HttpMethod::post) {
            r.body = platform::RestFormBody{std::move(form)};
            // The card's form carries a password digest, so the request is marked as sensitive.
            r.sensitive = true;
        }
        return run(client.send(std::move(r)));
    }

    // Declared first and therefore destroyed last: the container and its Api are gone before the
    // server they talk to.
    fakepbx::FakePbxServer server{demoOptions()};
    QTemporaryDir dir;
    // Has to stay above the timers and the container, which are both constructed with it.
    apitest::CapturingLogger log;
    // Real timers: the domain settings come after a short pause, as in the application.
    platform::QtTimerFactory timers{log};
    // Declared last, so it is destroyed before the logger and the timers it was built with. SetUp
    // creates it because the certificate file must exist first.
    std::unique_ptr<platform::ProviderContainer> container;
};

// Tries the refused password first, while no session exists, then signs in properly and follows
// the same identity through the session, the user settings and the domain settings.
TEST_F(DemoDomainTest, TheReadmeUserSignsInAndOnlyWithTheDemoPassword) {
    EXPECT_EQ(apitest::outcomeOf(api().auth(QString::fromLatin1(fakepbx::DemoDomain::domainName),
                                            QString::fromLatin1(fakepbx::DemoDomain::signInUser),
                                            QStringLiteral("wrong"), QString(), std::nullopt, true)),
              "ApiReturnedCodeWithDetailsException");
    const auto answer = signIn(fakepbx::DemoDomain::signInUser, demoPassword);
    EXPECT_FALSE(answer.token.isEmpty());
    const auto session = container->read(talvano::authorizationDataProvider);
    // A fatal check, because the lines below dereference the session.
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->domainName, QString::fromLatin1(fakepbx::DemoDomain::domainName));
    EXPECT_EQ(session->userName, QString::fromLatin1(fakepbx::DemoDomain::signInUser));

    const pbxrest::User me = run(api().userSettings());
    EXPECT_EQ(me.name, QString::fromLatin1(fakepbx::DemoDomain::signInUser));
    // The id comes from two separate requests, the sign-in answer and the settings, and both have
    // to mean the same user.
    EXPECT_EQ(me.id, answer.userId);
    EXPECT_FALSE(me.pin.isEmpty());
    const pbxrest::DomainSettings domain = run(api().domainSettings());
    EXPECT_EQ(domain.domainName, QString::fromLatin1(fakepbx::DemoDomain::domainName));
}

// Walks the decoded groups once while collecting logins, presence states and scripts, then
// compares what was collected with the server's own data.
TEST_F(DemoDomainTest, GroupsAndUsersDecodeWithNamesInBothScriptsAndKnownPresence) {
    signIn(fakepbx::DemoDomain::signInUser, demoPassword);
    const auto groups = run(api().domainUserContacts());
    const fakepbx::FakePbxData data = server.data();
    ASSERT_EQ(groups.size(), data.userGroups.size());

    std::set<std::string> logins;
    std::set<pbxrest::UserState> states;
    bool latin = false;
    bool cyrillic = false;
    for (const auto& group : groups) {
        EXPECT_FALSE(group.name.isEmpty());
        EXPECT_FALSE(group.users.isEmpty()) << group.name.toStdString();
        for (const auto& user : group.users) {
            // The second member of insert's result is false when the login is already in the set,
            // which catches a user listed twice, whether in one group or in two.
            EXPECT_TRUE(logins.insert(user.name.toStdString()).second)
                << "twice: " << user.name.toStdString();
            // The unknown value would mean that the presence text was not matched to a state of
            // the enum.
            EXPECT_NE(user.state, pbxrest::UserState::swaggerGeneratedUnknown) << user.name.toStdString();
            EXPECT_FALSE(user.pin.isEmpty()) << user.name.toStdString();
            states.insert(user.state);
            // A name counts as Latin only when it has no Cyrillic letter, so a mixed name such as
            // "Анна S" sets the Cyrillic flag alone.
            latin = latin || (hasLatin(user.displayName) && !hasCyrillic(user.displayName));
            cyrillic = cyrillic || hasCyrillic(user.displayName);
        }
    }
    std::set<std::string> expected;
    for (const auto& u : data.users) {
        expected.insert(u.login);
    }
    // Equality of the sets works in both directions: no user of the server's data is lost on the
    // way and none is added. With the duplicate check above, each login appears exactly once.
    EXPECT_EQ(logins, expected);
    EXPECT_TRUE(logins.count(fakepbx::DemoDomain::echoUser));
    EXPECT_TRUE(latin);
    EXPECT_TRUE(cyrillic);
    // These states have to occur somewhere in the domain; the message prints the enum's number for
    // the one that is absent.
    for (const auto state : {pbxrest::UserState::online, pbxrest::UserState::offline,
                             pbxrest::UserState::opTalking, pbxrest::UserState::opBreak}) {
        EXPECT_TRUE(states.count(state)) << static_cast<int>(state);
    }
}

TEST_F(DemoDomainTest, AddressBooksDecodeWithKnownNumberKinds) {
    signIn(fakepbx::DemoDomain::signInUser, demoPassword);
    // Both requests run while the array is being filled, so one that throws ends the test before
    // any check. The loop below then applies the same rules to the two books.
    const struct {
        const char* name;
        talvano::ContactType type;
        std::vector<pbxrest::AddressGroup> groups;
    } books[] = {
        {"personal", talvano::ContactType::personal, run(api().personalContacts())},
        {"domain", talvano::ContactType::domain, run(api().domainContacts())},
    };
    for (const auto& [name, type, groups] : books) {
        // Without this check an empty book would pass, since the loops below would have nothing to
        // look at.
        ASSERT_FALSE(groups.empty()) << name;
        for (const auto& group : groups) {
            EXPECT_FALSE(group.contacts.isEmpty()) << name;
            // The contact book screens build their groups the same way: an entry the
            // builders refuse would fail the whole book.
            EXPECT_NO_THROW(talvano::ContactGroup::fromAddressGroup(
                group, type, QString::fromLatin1(fakepbx::DemoDomain::domainName)))
                << name << " " << group.name.toStdString();
            for (const auto& contact : group.contacts) {
                // A contact repeats the id of the group that holds it, and the two must agree.
                EXPECT_EQ(contact.groupId, group.id) << name << " " << contact.name.toStdString();
                EXPECT_FALSE(contact.numbers.isEmpty()) << contact.name.toStdString();
                for (const auto& n : contact.numbers) {
                    EXPECT_NE(n.numberType, pbxrest::NumberType::swaggerGeneratedUnknown)
                        << contact.name.toStdString();
                }
            }
        }
    }
}

// Loads the complete history first, then makes one pass over it that checks order, age and caller
// links and gathers days, kinds and record ids. The recordings are fetched last, from the ids
// gathered.
TEST_F(DemoDomainTest, TheHistorySpansWeeksOfEveryKindNewestFirstWithSeveralPlayableRecords) {
    signIn(fakepbx::DemoDomain::signInUser, demoPassword);
    const auto users = run(api().domainUserContacts());
    // Filled from the colleagues' list, so that a history entry's contact id can be traced back to
    // a name. Whole numbers up to 2^53 are exact in a double, which keeps lookup by equality
    // reliable.
    std::map<double, QString> namesById;
    for (const auto& group : users) {
        for (const auto& u : group.users) {
            namesById[u.id] = u.displayName;
        }
    }

    // Page by page, as the history screen loads it.
    std::vector<pbxrest::CallHistory> entries;
    // A negative total means "not known yet" and lets the loop make its first request; each page
    // then supplies the real figure.
    double total = -1;
    while (total < 0 || static_cast<double>(entries.size()) < total) {
        // The offset is the number of entries already held. If a page brought 50 of 120 entries,
        // the requests would start at 0, 50 and 100, and the loop would end at 120.
        const auto page =
            run(api().userHistory(QString(), QString(), pbxrest::UserIdCallHistoryGetDirection::value_0,
                                  static_cast<std::int64_t>(entries.size()), QString()));
        total = page.totalCount;
        // An empty page would leave the offset unchanged and the loop would ask for it forever, so
        // the test stops here instead.
        ASSERT_FALSE(page.data.isEmpty()) << "a page ended early at " << entries.size();
        entries.insert(entries.end(), page.data.begin(), page.data.end());
    }
    // Taken after the last page has arrived. As the starting value of previous it also makes the
    // first entry prove that it does not lie in the future.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QDateTime previous = now;
    std::vector<QString> recorded;
    std::set<QDate> days;
    std::set<QString> titles;
    for (const auto& e : entries) {
        const QDateTime when = QDateTime::fromString(e.dateTime, Qt::ISODate);
        ASSERT_TRUE(when.isValid()) << e.dateTime.toStdString();
        // Equal times are allowed; only an entry newer than the one before it breaks the order.
        EXPECT_LE(when, previous) << e.id.toStdString();
        EXPECT_GE(when, now.addDays(-35)) << e.id.toStdString();
        previous = when;
        // Days are counted in UTC, so the result does not depend on the offset written in an
        // entry's date.
        days.insert(when.toUTC().date());
        ASSERT_FALSE(e.direction.isEmpty()) << e.id.toStdString();
        // Joins the first two titles into one key, so "Исходящий" alone and "Исходящий" followed
        // by "Неудачный" count as two kinds of call.
        titles.insert(e.direction.first().title +
                      (e.direction.size() > 1 ? e.direction[1].title : QString()));
        // A caller with a contact id must be a known colleague shown under the same name as in the
        // contacts. A caller without one can be recognised by number alone, so the number has to
        // be there.
        if (e.abonent.contactId) {
            ASSERT_TRUE(namesById.count(*e.abonent.contactId)) << e.id.toStdString();
            EXPECT_EQ(namesById[*e.abonent.contactId], e.abonent.caller) << e.id.toStdString();
        } else {
            EXPECT_FALSE(e.abonent.callerNumber.isEmpty()) << e.id.toStdString();
        }
        // A record may be present without an id; such an entry offers nothing to fetch and is left
        // out.
        if (e.record && e.record->id) {
            recorded.push_back(*e.record->id);
        }
    }
    EXPECT_GE(days.size(), 21u) << "the history covers weeks";
    EXPECT_GE(entries.size(), 200u) << "enough to page through";
    // Incoming, outgoing, missed, failed, transferred, conference, group, voice mail.
    EXPECT_GE(titles.size(), 8u);
    ASSERT_GE(recorded.size(), 4u);
    std::set<int> lengths;
    for (const QString& id : recorded) {
        SCOPED_TRACE(id.toStdString());
        // Receives toLongLong's verdict; the number itself is not needed. "42" sets it to true,
        // "rec-42" to false.
        bool decimal = false;
        id.toLongLong(&decimal);
        EXPECT_TRUE(decimal) << "the player fetches decimal record ids only";
        const pbxrest::FileData file = run(api().getRecordData(id));
        // The file travels as base64 text inside the answer, so it is decoded before its bytes are
        // examined.
        const QByteArray wav = QByteArray::fromBase64(file.data.toLatin1());
        EXPECT_EQ(file.mimeType, QStringLiteral("audio/wav"));
        EXPECT_TRUE(wav.startsWith("RIFF")) << wav.left(12).toStdString();
        // A RIFF file starts with the four letters "RIFF" and a four-byte size, which puts the
        // form type "WAVE" at bytes 8 to 11.
        EXPECT_EQ(wav.mid(8, 4), QByteArray("WAVE"));
        lengths.insert(wav.size());
    }
    // Equal sizes collapse into one entry of the set, so the counts match only if no two
    // recordings have the same size.
    EXPECT_EQ(lengths.size(), recorded.size()) << "records of different lengths";
}

// The role flags come from the session built at sign-in, the addresses from a separate settings
// request.
TEST_F(DemoDomainTest, TheOperatorSignsInAsAnOperatorOfADomainWhoseCardIsAFormPostedToThisServer) {
    signIn(fakepbx::DemoDomain::operatorUser, demoPassword);
    const auto session = container->read(talvano::authorizationDataProvider);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->isOperator);
    EXPECT_FALSE(session->isSupervisor);

    const pbxrest::DomainSettings domain = run(api().domainSettings());
    // Kind 1: the application posts its sign-in form to the card address.
    EXPECT_EQ(domain.s112Type, 1);
    // Built from the running server's origin, so the settings have to name this instance and not a
    // fixed address.
    EXPECT_EQ(domain.s112Url, qs(server.origin()) + QStringLiteral("/demo/card"));
    // The other two service addresses must be loopback as well, which keeps a client that follows
    // these settings on this machine.
    EXPECT_EQ(QUrl(domain.zendraUrl).host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(QUrl(domain.rabbitUrl).host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(QUrl(domain.rabbitUrl).scheme(), QStringLiteral("amqp"));
}

// The card opens for the form the application posts: the user, the domain and the digest of
// the typed password, made by the application's own digest helper.
TEST_F(DemoDomainTest, TheCardOpensOnlyForTheDigestOfTheTypedPassword) {
    const QString card = qs(server.origin()) + QStringLiteral("/demo/card");
    const QString domainName = QString::fromLatin1(fakepbx::DemoDomain::domainName);
    const QString op = QString::fromLatin1(fakepbx::DemoDomain::operatorUser);
    // The user name is part of the hashed text, so two users with the same password have different
    // digests. The row with another user's digest depends on this.
    const auto digest = [](const QString& user, const QString& password) {
        return talvano::generateMd5(user + QStringLiteral(":ZozoZudizud:") + password);
    };
    // Every refused row departs from the accepted first row in one respect, so a wrong 200 points
    // at the check that let it through. The unknown user brings a digest that fits its own name,
    // which leaves the name as the sole reason for refusal.
    const struct {
        const char* name;
        QString user;
        QString password;
        QString domain;
        int status;
    } cases[] = {
        {"the operator's digest", op, digest(op, qs(demoPassword)), domainName, 200},
        {"the digest of another password", op, digest(op, QStringLiteral("wrong")), domainName, 403},
        {"the password itself", op, qs(demoPassword), domainName, 403},
        {"the digest in capitals", op, digest(op, qs(demoPassword)).toUpper(), domainName, 403},
        {"another user's digest", op, digest(QStringLiteral("demo"), qs(demoPassword)), domainName, 403},
        {"another domain", op, digest(op, qs(demoPassword)), QStringLiteral("other.talvano.test"), 403},
        {"an unknown user", QStringLiteral("nobody"), digest(QStringLiteral("nobody"), qs(demoPassword)),
         domainName, 403},
        {"no password", op, QString(), domainName, 403},
    };
    // The card address stays the same for all rows; the three form fields alone decide between 200
    // and 403.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = fetchPage(platform::HttpMethod::post, card,
                                    {{QStringLiteral("UserLogin"), c.user},
                                     {QStringLiteral("password"), c.password},
                                     {QStringLiteral("UserDomain"), c.domain}});
        EXPECT_EQ(page.status, c.status);
        EXPECT_TRUE(page.headers.value("Content-Type").value_or(QByteArray()).startsWith("text/html"));
        // The ready script waits for this element: a refused card never becomes ready.
        EXPECT_EQ(page.text.contains(QStringLiteral("class=\"hero-panel\"")), c.status == 200);
        // Comparing two booleans checks both directions: the accepted card shows the person's
        // name, and a refused one must not contain it.
        EXPECT_EQ(page.text.contains(QStringLiteral("Olivia Carter")), c.status == 200);
    }
    EXPECT_EQ(fetchPage(platform::HttpMethod::get, card).status, 405) << "the card opens by the form only";
}

// The demo profile names the demo PBX's account page; that page posts the campaign messages,
// its clients decode as the application reads them and the engine's demo scenario answers
// each at the address the application calls.
TEST_F(DemoDomainTest, TheProfilesAccountPageRunsACampaignOfClientsTheEngineAnswers) {
    // Runs the profile program as a separate process, with the folder to fill and the server's
    // endpoint as its arguments. The program is looked for beside the test's own executable.
    QProcess profile;
    profile.start(QCoreApplication::applicationDirPath() + QStringLiteral("/" DEMO_PROFILE_PROGRAM),
                  {dir.filePath(QStringLiteral("profile")), qs(server.endpoint())});
    // This is also false when the program could not be started. The exit code on the next line has
    // a meaning only once the process has finished.
    ASSERT_TRUE(profile.waitForFinished(20000));
    ASSERT_EQ(profile.exitCode(), 0) << profile.readAllStandardError().toStdString();
    QString accountUrl;
    {
        // Declared before the store, so that it outlives it.
        platform::NullLogger quiet;
        // Opened only after the writing process has exited, so what is read here is what that
        // process left on disk.
        auto store = platform::Store::open(dir.filePath(QStringLiteral("profile/persist")), quiet);
        auto& settings = store->openBox(QStringLiteral("settings"));
        EXPECT_EQ(settings.get(QStringLiteral("apiHost")).toText(), qs(server.endpoint()));
        accountUrl = settings.get(QStringLiteral("accountUrl")).toText();
        // The needed address has been copied out by now, and the store is not left open for the
        // rest of the test.
        store->close();
    }
    // The page plays its campaign by itself 20 s after loading: nobody sees it in the program.
    EXPECT_EQ(accountUrl, qs(server.origin()) + QStringLiteral("/demo/account?autorun=20"));

    // Fetches the address exactly as stored, query included. The client returns the page as text
    // and runs no script, so the campaign does not start here.
    const auto page = fetchPage(platform::HttpMethod::get, accountUrl);
    ASSERT_EQ(page.status, 200);
    // Its buttons run in the real browser engine in the engine's own test.
    const QString& html = page.text;
    EXPECT_TRUE(page.headers.value("Content-Type").value_or(QByteArray()).startsWith("text/html"));
    EXPECT_TRUE(html.contains(QStringLiteral("Start campaign")));
    EXPECT_FALSE(html.contains(QStringLiteral("://"))) << "the page loads nothing from elsewhere";

    // The clients as the page hands them over.
    static const QRegularExpression clientsLine(QStringLiteral("var clients = (\\[.*\\]);\n"));
    // Group 1 is the bare array: "var clients = [{...}];" yields "[{...}]". A dot does not match a
    // line break by default, so the page has to keep the array on one line.
    const auto found = clientsLine.match(html);
    ASSERT_TRUE(found.hasMatch());
    // Text that is not valid JSON throws here and fails the test.
    const auto clients = nlohmann::ordered_json::parse(found.captured(1).toStdString());
    ASSERT_EQ(clients.size(), 3u);
    const YAML::Node scenario =
        YAML::LoadFile(testsupport::sourceFile(QStringLiteral("platform/parlo/sip.demo.yaml")).toStdString());
    const QString domainName = QString::fromLatin1(fakepbx::DemoDomain::domainName);
    std::set<std::int64_t> ids;
    // Each client goes through the application's own message decoder, and the address computed
    // from it is then looked up in the engine's scenario.
    for (const auto& client : clients) {
        SCOPED_TRACE(client.dump());
        const auto message = talvano::WebviewMessage::fromWebview(
            nlohmann::ordered_json{{"type", "campaign_client_call"}, {"message", client}});
        // The cast gives null if the decoder chose another kind of body. The pointer is not owned
        // here: the body belongs to message and lives until the end of this round.
        const auto* call = dynamic_cast<const talvano::CampaignClientCall*>(message.body.get());
        ASSERT_NE(call, nullptr);
        EXPECT_FALSE(call->name.isEmpty());
        // The id becomes part of the far end's name, so two clients with one id would share an
        // answer.
        EXPECT_TRUE(ids.insert(call->id).second);
        const QString aor = call->getAor(domainName);
        const std::string userPart = aor.mid(4, aor.indexOf(QLatin1Char('@')) - 4).toStdString();
        EXPECT_EQ(userPart, "outbound_" + std::to_string(call->id));
        // An entry without an action reads as an empty string and fails the comparison, with the
        // far end's name in the message.
        EXPECT_EQ(scenario["farEnds"][userPart]["action"].as<std::string>(""), "answer") << userPart;
    }
}

// The status of one POST to the demo's finished-call endpoint (0 when none came).
int postFinishedCall(const std::string& address, const QByteArray& body) {
    const auto colon = address.rfind(':');
    QTcpSocket socket;
    socket.connectToHost(qs(address.substr(0, colon)), static_cast<quint16>(std::stoi(address.substr(colon + 1))));
    if (!socket.waitForConnected(3000)) {
        return 0;
    }
    // The request is written by hand. Content-Length has to be the number of bytes, which
    // QByteArray::size gives even for non-ASCII text, and the empty line separates the headers
    // from the body.
    socket.write("POST /demo/finished-calls HTTP/1.1\r\nHost: " + QByteArray::fromStdString(address) +
                 "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
    QByteArray answer;
    // The first line is all that is needed, but it may arrive in pieces, so reading goes on until
    // a line end appears. Each wait lasts up to three seconds, and one that brings nothing ends
    // the loop.
    while (!answer.contains("\r\n") && socket.waitForReadyRead(3000)) {
        answer += socket.readAll();
    }
    // "HTTP/1.1 " is nine characters long, so in "HTTP/1.1 204 No Content" the three characters
    // from index 9 are "204". An answer that starts otherwise counts as none.
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// Reports four calls over plain HTTP, checks that malformed reports change nothing, then signs in
// and compares the top of the history with the table of calls.
TEST_F(DemoDomainTest, AFinishedCallReportedByTheEngineShowsAtTheTopOfItsUsersHistory) {
    const std::string address = server.listenForFinishedCalls();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    ASSERT_EQ(address.rfind("127.0.0.1:", 0), 0u) << address;
    EXPECT_EQ(server.listenForFinishedCalls(), address) << "one endpoint";
    // Kept in a named variable and not a temporary, because the colleague pointer below is looked
    // up in it and used through the test.
    const auto data = server.data();
    const fakepbx::FakePbxUser* colleague = data.userByLogin("ivanova");
    ASSERT_NE(colleague, nullptr);
    const QString pin = qs(colleague->pin);
    // Whole seconds, as the history's dates have them.
    const qint64 base = QDateTime::currentSecsSinceEpoch() * 1000 - 600000;
    // Each row pairs a report with the history entry expected from it. Talk time is cut to whole
    // seconds: 42500 ms shows as 00:00:42, and 3723000 ms is 3600 + 120 + 3 seconds, or 01:02:03.
    // The first and third rows name the same colleague by number and by login and expect the same
    // name and number.
    const struct {
        const char* peer;
        bool outgoing;
        bool answered;
        qint64 talkedMs;
        QStringList titles;
        QString caller;
        QString number;
        const char* duration;
    } calls[] = {
        {"sip:PIN@demo.talvano.test", true, true, 42500, {"Исходящий"}, qs(colleague->displayName), pin, "00:00:42"},
        {"sip:+74951230000@demo.talvano.test", true, false, 0, {"Исходящий", "Неудачный"}, "+74951230000",
         "+74951230000", "00:00:00"},
        {"sip:ivanova@demo.talvano.test", false, true, 3723000, {"Входящий"}, qs(colleague->displayName), pin,
         "01:02:03"},
        {"sip:+74951230001@demo.talvano.test", false, false, 0, {"Пропущенный"}, "+74951230001", "+74951230001",
         "00:00:00"},
    };
    // Reported as the calls end: the long third call, begun before the fourth, ends after it.
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{2}}) {
        // Copied into a string because the placeholder in it may be replaced.
        std::string peer = calls[i].peer;
        // Only the first row contains the three-letter placeholder; the other addresses are sent
        // as written. The colleague's number is known at run time, not in the table.
        if (const auto at = peer.find("PIN"); at != std::string::npos) {
            peer.replace(at, 3, colleague->pin);
        }
        // The start time follows the row's index, one minute apart, beginning ten minutes ago: row
        // 0 starts at base, row 3 at base + 180000 ms. The sending order has no influence on it.
        const nlohmann::json report{{"user", fakepbx::DemoDomain::signInUser},
                                    {"peer", peer},
                                    {"outgoing", calls[i].outgoing},
                                    {"answered", calls[i].answered},
                                    {"startedAtMs", base + static_cast<qint64>(i) * 60000},
                                    {"talkedMs", calls[i].talkedMs}};
        EXPECT_EQ(postFinishedCall(address, QByteArray::fromStdString(report.dump())), 204) << peer;
    }
    // Not taken: no such user, a field missing, not JSON.
    const auto before = server.data().callHistory;
    // The second body is complete except for "answered", so it shows that a missing field is
    // refused and not filled with a default.
    for (const char* body :
         {R"({"user":"nobody","peer":"sip:1@x","outgoing":true,"answered":true,"startedAtMs":1,"talkedMs":0})",
          R"({"user":"demo","peer":"sip:1@x","outgoing":true,"startedAtMs":1,"talkedMs":0})", "{"}) {
        EXPECT_EQ(postFinishedCall(address, body), 400) << body;
    }
    // Compares the complete history, so a refused report must leave no partial entry behind.
    EXPECT_EQ(server.data().callHistory, before);

    // The session starts only now: the reports above were accepted without any token.
    signIn(fakepbx::DemoDomain::signInUser, demoPassword);
    const auto page = run(api().userHistory(QString(), QString(), pbxrest::UserIdCallHistoryGetDirection::value_0,
                                            0, QString()));
    // Fatal, because the loop below indexes the page by the number of calls.
    ASSERT_GE(page.data.size(), std::size(calls));
    // Entry i of the page belongs to row 3 - i of the table: the newest entry is the fourth call,
    // the fourth entry the first call.
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        // Newest start first, whatever the order of the reports.
        const auto& c = calls[std::size(calls) - 1 - i];
        const auto& e = page.data[static_cast<qsizetype>(i)];
        SCOPED_TRACE(c.peer);
        // All titles are gathered in order, so an extra or swapped one fails, not just an absent
        // one.
        QStringList titles;
        for (const auto& d : e.direction) {
            titles << d.title;
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(e.abonent.caller, c.caller);
        EXPECT_EQ(e.abonent.callerNumber, c.number);
        EXPECT_EQ(e.duration, QString::fromLatin1(c.duration));
        // The same formula as in the report, with the index reversed in the same way as for the
        // row.
        const qint64 started = base + static_cast<qint64>(std::size(calls) - 1 - i) * 60000;
        EXPECT_EQ(QDateTime::fromString(e.dateTime, Qt::ISODate).toMSecsSinceEpoch(), started);
        // The wall clock of this machine, with its offset, as a PBX writes its own.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(started).toLocalTime();
        // The date and time up to the seconds take 19 characters; whatever follows is the offset,
        // checked separately below.
        EXPECT_EQ(e.dateTime.left(19), local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        // In minutes. The sign is written once and both parts use the absolute value: -12600
        // seconds are -210 minutes, which give "-03:30". A machine on UTC needs "+00:00".
        const int offset = local.offsetFromUtc() / 60;
        EXPECT_EQ(e.dateTime.mid(19), QStringLiteral("%1%2:%3")
                                          .arg(QChar(offset < 0 ? u'-' : u'+'))
                                          .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                                          .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0')));
    }
    // The missed one counts under the missed tab.
    const auto missed = run(api().userHistory(QString(), QString(), pbxrest::UserIdCallHistoryGetDirection::value_3,
                                              0, QString()));
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_FALSE(missed.data.isEmpty());
    // Of the four calls only the last row was incoming and unanswered, and it also started latest,
    // so it comes first under this filter.
    EXPECT_EQ(missed.data.first().abonent.callerNumber, QStringLiteral("+74951230001"));
}

// The engine's demo scenario speaks of the same people as the demo PBX.
TEST(DemoScenario, NamesUsersOfTheDemoDomain) {
    // The password plays no part here; only names, logins and numbers are read.
    const fakepbx::FakePbxData data = fakepbx::DemoDomain::build("x");
    // Both maps point into data.users, which is const and therefore keeps its elements in place.
    // Two maps are needed because a far end may be named by login or by number.
    std::map<std::string, const fakepbx::FakePbxUser*> byLogin;
    std::map<std::string, const fakepbx::FakePbxUser*> byPin;
    for (const auto& u : data.users) {
        byLogin[u.login] = &u;
        byPin[u.pin] = &u;
    }
    const YAML::Node root =
        YAML::LoadFile(testsupport::sourceFile(QStringLiteral("platform/parlo/sip.demo.yaml")).toStdString());
    const std::string suffix = "@" + data.domainName;
    const auto knownBuddy = [&](const std::string& uri) {
        return uri.size() > suffix.size() &&
               uri.compare(uri.size() - suffix.size(), suffix.size(), suffix) == 0 &&
               byLogin.count(uri.substr(0, uri.size() - suffix.size())) == 1;
    };
    std::set<std::string> changing;
    for (const auto& change : root["presenceChanges"]) {
        const auto buddy = change["buddy"].as<std::string>();
        EXPECT_TRUE(knownBuddy(buddy)) << buddy;
        // A change without the key reads as 0 and fails, so every listed change has to repeat.
        EXPECT_GT(change["everyMs"].as<long long>(0), 0) << buddy << " changes only once";
        changing.insert(buddy);
    }
    // A set, so several changes of one buddy count once and at least two different people have to
    // change.
    EXPECT_GE(changing.size(), 2u);
    for (const auto& buddy : root["buddies"]) {
        const auto key = buddy.first.as<std::string>();
        // "default" is the one key that need not name a user of the domain.
        EXPECT_TRUE(key == "default" || knownBuddy(key)) << key;
    }
    // Only the echo user writes back, under its login and under its number.
    const fakepbx::FakePbxUser* echo = byLogin.at(fakepbx::DemoDomain::echoUser);
    std::set<std::string> echoing;
    for (const auto& farEnd : root["farEnds"]) {
        const auto key = farEnd.first.as<std::string>();
        // The prefix alone is not enough: the number after it has to belong to a campaign client.
        // The begin and end iterators come from separate calls of campaignClients(), so both calls
        // must return the same container.
        const bool outbound = key.rfind("outbound_", 0) == 0 &&
                              std::any_of(fakepbx::DemoPages::campaignClients().begin(),
                                          fakepbx::DemoPages::campaignClients().end(), [&](const auto& c) {
                                              return key == "outbound_" + std::to_string(c.id);
                                          });
        EXPECT_TRUE(key == "default" || byLogin.count(key) || byPin.count(key) || outbound) << key;
        // A far end that does not mention echo counts as not echoing.
        if (farEnd.second["echo"].as<bool>(false)) {
            echoing.insert(key);
        }
    }
    // Equality also rejects any further far end that echoes, and an echo user reachable by just
    // one of its two names.
    EXPECT_EQ(echoing, (std::set<std::string>{echo->login, echo->pin}));
    EXPECT_EQ(root["farEnds"]["default"]["action"].as<std::string>(), "answer");
    // Read without a fallback, so an absent key throws and fails the test instead of passing as
    // zero.
    EXPECT_GT(root["farEnds"]["default"]["ringAfterMs"].as<long long>(), 0);
}

} // namespace

// Checks the builder's default size and a chosen one, then the presence steps, all on plain data
// without a server.
TEST(DemoDomainSize, ADozenGroupsOfColleaguesTwoPersonalGroupsAndPresenceThatMoves) {
    const auto d = fakepbx::DemoDomain::build("pw");
    EXPECT_GE(d.users.size(), 200U);
    EXPECT_EQ(d.userGroups.size(), 12U);
    std::set<std::string> logins;
    std::set<std::int64_t> groupsUsed;
    for (const auto& u : d.users) {
        EXPECT_TRUE(logins.insert(u.login).second) << u.login;
        groupsUsed.insert(u.groupId);
    }
    // Counts the distinct group ids that users refer to; a group nobody belongs to would lower the
    // figure.
    EXPECT_EQ(groupsUsed.size(), 12U) << "every group has members";
    EXPECT_EQ(d.personalContacts.at(201).size(), 2U);

    // A domain of a chosen size, for trying a large one.
    const auto big = fakepbx::DemoDomain::build("pw", QDateTime::currentDateTimeUtc(), 5000);
    // The chosen size replaces the generated colleagues and leaves the others. If 200 of 210 users
    // were generated, a request for 5000 would give 10 + 5000 = 5010.
    EXPECT_EQ(big.users.size(), d.users.size() - fakepbx::DemoDomain::generatedUsers + 5000);

    // Each step moves a few colleagues to another state, and different ones on the next step.
    auto changed = [&](int step) {
        // Each step works on a fresh copy of d, so the results of two steps can be compared
        // without one building on the other.
        auto moved = d;
        fakepbx::DemoDomain::changePresence(moved, step);
        std::set<std::string> out;
        // Compares by position, which relies on changePresence keeping the number and order of the
        // users.
        for (std::size_t i = 0; i < d.users.size(); ++i) {
            if (moved.users[i].state != d.users[i].state) {
                out.insert(d.users[i].login);
            }
        }
        return out;
    };
    const auto first = changed(1);
    const auto second = changed(2);
    EXPECT_GE(first.size(), 1U);
    EXPECT_LE(first.size(), 5U);
    EXPECT_GE(second.size(), 1U);
    // Compares who moved, not how many: two steps that moved the same colleagues would fail even
    // if the new states differed.
    EXPECT_NE(first, second);
}
