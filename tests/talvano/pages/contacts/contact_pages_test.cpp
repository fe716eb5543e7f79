// The contact book screens, the contact row and the number search field on the home screen
// of the running application, against the fake PBX's books.
#include "contact_pages_fixture.h"

#include "support/chat_messages.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/safe_tile_query_string.h"
#include "talvano/components/small_buttons.h"
#include "talvano/pages/contacts/contact_helpers.h"
#include "talvano/pages/contacts/contact_paint.h"
#include "talvano/pages/contacts/new_contact_message.h"
#include "talvano/pages/contacts/transfer_to_alert.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/pages/settings/notification_settings.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/favourites_notifier.h"
#include "talvano/state/file_transfer_manager_notifier.h"
#include "talvano/state/file_transfer_message.h"
#include "talvano/state/notification_tab_provider.h"
#include "talvano/state/sign_in_boxes.h"
#include "talvano/state/user_provider.h"
#include "talvano/styles/palette.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTabBar>
#include <QThreadPool>
#include <QToolButton>
#include <QUrlQuery>

namespace {

using contactpages::ContactPagesTest;
using Shows = talvano::ContactGroupsByType::Shows;
using Hit = talvano::ContactTile::Hit;
using Part = talvano::ContactTile::Part;
using talvano::CallNumberType;
using namespace std::chrono_literals;

const std::string domainPath = "/webapi/domain/contacts";

// Types the text key by key, as a keyboard of any script does.
void typeInto(QWidget* field, const QString& text) {
    // No key codes exist for many of these letters, so the event carries Key_unknown and the line
    // edit inserts its text. Each letter is an edit of its own and changes the shared search text.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
    }
}

// The count an unread badge shows as the user sees it: the pixels of `box` in the list matched
// against the badge painted with each count over the same ground; 0 when the box holds no badge,
// -1 when it holds something else.
int badgeShown(talvano::ContactGroups& list, const QRect& box, talvano::Design design) {
    if (box.isEmpty()) {
        return -1;
    }
    // Both pictures use the same opaque format, so that colours can be compared pixel by pixel
    // without alpha playing a part.
    const QImage shown = list.viewport()->grab(box).toImage().convertToFormat(QImage::Format_RGB32);
    // The badge's rounded corners leave the box's corner to the ground.
    const QColor ground = shown.pixelColor(0, 0);
    // Counts are tried upwards from 0, so a box showing only the ground is reported as 0 before
    // any number is tried. A badge with a count above 20 matches none and gives -1.
    for (int count = 0; count <= 20; ++count) {
        QImage expected(shown.size(), QImage::Format_RGB32);
        expected.fill(ground);
        {
            // The inner block ends the painter before the picture is read.
            QPainter painter(&expected);
            talvano::NewContactMessage::paint(painter, QRect(QPoint(0, 0), box.size()), count, design);
        }
        bool same = true;
        for (int y = 0; y < shown.height() && same; ++y) {
            for (int x = 0; x < shown.width() && same; ++x) {
                const QColor a = shown.pixelColor(x, y);
                const QColor b = expected.pixelColor(x, y);
                // Allows 8 steps in each colour channel, which absorbs small drawing differences.
                // Both loops stop at the first pixel outside that range.
                same = std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
                       std::abs(a.blue() - b.blue()) <= 8;
            }
        }
        if (same) {
            return count;
        }
    }
    return -1;
}

// Whether any pixel of `box` in the list on screen has the badge's red.
bool showsBadgeRed(talvano::ContactGroups& list, const QRect& box, talvano::Design design) {
    // The caller supplies the place, so this also works once the badge is gone and the list no
    // longer gives a rectangle for it. The red must match exactly, and one such pixel is enough.
    const QImage shown = list.viewport()->grab(box).toImage();
    const QColor red = talvano::palette::alert.colorFor(design);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixelColor(x, y).rgb() == red.rgb()) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(ContactPagesTest, TabsShowTheBooksWithBadgesSpinnerAndErrorWithReload) {
    // Has to be set before signing in, as the books are requested by themselves one second later.
    // The prepared failure is used up by that request, and the reload below gets the real book.
    server.script("GET", domainPath, fakepbx::ScriptedAnswer::json(500, "{}"));
    showHome();
    QTabBar* bar = tabs().tabBar();
    ASSERT_EQ(bar->count(), 5);
    EXPECT_EQ(bar->tabText(0), QStringLiteral("Users"));
    EXPECT_EQ(bar->tabText(1), QStringLiteral("Domain"));
    EXPECT_EQ(bar->tabText(2), QStringLiteral("Personal"));
    // Until the books arrive (1 s after sign-in) the book tab spins.
    EXPECT_EQ(book(0)->shows(), Shows::loading);
    EXPECT_TRUE(book(0)->spinner()->isVisible());

    ASSERT_TRUE(waitShows(0, Shows::book));
    auto& users = *book(0)->groups();
    EXPECT_GE(itemNamed(users, QStringLiteral("Отдел продаж")), 0);
    EXPECT_GE(itemNamed(users, QStringLiteral("Иван Иванов")), 0);
    EXPECT_EQ(itemNamed(users, QStringLiteral("Демо Пользователь")), -1) << "the signed-in user is left out";

    // Badges: no unread chat messages, no badge; three in two chats, 3. Three users not offline.
    EXPECT_FALSE(tabs().usersBadge()->isVisibleTo(bar));
    testsupport::runTask(
        chats().newChatMessage(QStringLiteral("58"), testsupport::remoteText("a", "1", 1700000000000)));
    testsupport::runTask(
        chats().newChatMessage(QStringLiteral("58"), testsupport::remoteText("b", "2", 1700000001000)));
    testsupport::runTask(
        chats().newChatMessage(QStringLiteral("59"), testsupport::remoteText("c", "3", 1700000002000)));
    drain();
    EXPECT_TRUE(tabs().usersBadge()->isVisibleTo(bar));
    EXPECT_EQ(tabs().usersBadge()->text(), QStringLiteral("3"));
    EXPECT_EQ(tabs().onlineBadge()->text(), QStringLiteral("3"));

    // The domain book failed: the message and Reload, which asks again after the second.
    ASSERT_TRUE(waitShows(1, Shows::error));
    EXPECT_EQ(book(1)->errorMessage()->text(), QStringLiteral("Error loading data"));
    // The count is taken after the failure, so the reload must add exactly one request. A retry of
    // its own, or a second request for the same click, would show up here.
    const auto before = server.requests("GET", domainPath).size();
    QTest::mouseClick(qobject_cast<QPushButton*>(book(1)->reloadButton()), Qt::LeftButton);
    ASSERT_TRUE(waitShows(1, Shows::book));
    EXPECT_EQ(server.requests("GET", domainPath).size(), before + 1);
    EXPECT_GE(itemNamed(*book(1)->groups(), QStringLiteral("ООО «Ромашка»")), -1);
    EXPECT_GE(itemNamed(*book(1)->groups(), QStringLiteral("Партнёры")), 0);
}

TEST_F(ContactPagesTest, ExpandAllLocksGroupsOpenAndSearchShowsOnlyTheFoundGroups) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    auto* users = book(0)->groups();
    const int sales = itemNamed(*users, QStringLiteral("Отдел продаж"));
    ASSERT_GE(sales, 0);
    EXPECT_FALSE(users->isGroupOpen(sales));
    // The header also holds the group's extension, and a click on that would place a call. Cutting
    // 200 px off the right moves the clicked centre 100 px to the left: on a row 400 px wide, from
    // 200 to 100.
    click(*users, users->itemRect(sales).adjusted(0, 0, -200, 0));
    EXPECT_TRUE(users->isGroupOpen(sales)) << "a click opens a group";
    click(*users, users->itemRect(sales).adjusted(0, 0, -200, 0));
    EXPECT_FALSE(users->isGroupOpen(sales)) << "and closes it";

    QTest::mouseClick(tabs().expandAllButton(), Qt::LeftButton);
    drain();
    EXPECT_EQ(tabs().expandAllButton()->text(), QStringLiteral("\u2212"));
    // One button governs the three books together, so each is visited. The wait is needed because
    // a book may still be loading when its tab is first shown.
    for (int tab : {0, 1, 2}) {
        ASSERT_TRUE(waitShows(tab, Shows::book));
        auto* list = book(tab)->groups();
        for (int i = 0; i < list->itemCount(); ++i) {
            if (list->groupAt(i)) {
                EXPECT_TRUE(list->isGroupOpen(i))
                    << tab << ": " << list->groupAt(i)->displayName.toStdString();
            }
        }
    }
    // The loop left another tab in front, so the users list has to be shown and fetched again
    // before it can be clicked.
    users = book(0)->groups();
    click(*users, users->itemRect(sales).adjusted(0, 0, -200, 0));
    EXPECT_TRUE(users->isGroupOpen(sales)) << "locked open";
    QTest::mouseClick(tabs().expandAllButton(), Qt::LeftButton);
    drain();
    EXPECT_EQ(tabs().expandAllButton()->text(), QStringLiteral("+"));
    // Releasing the lock closes the groups again; it does not leave them as the lock had opened
    // them.
    EXPECT_FALSE(users->isGroupOpen(sales));
    click(*users, users->itemRect(sales).adjusted(0, 0, -200, 0));
    EXPECT_TRUE(users->isGroupOpen(sales)) << "clickable again";

    // Typing a name: only the found groups, all open, rows open, under their count.
    for (const QChar ch : QStringLiteral("петр")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(search->field(), &press);
    }
    auto* view = book(0);
    // The search result arrives later than the last letter, so the view has to be awaited before
    // its lists are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->shows() == Shows::search; }, 5000));
    EXPECT_EQ(view->countLine()->text(), QStringLiteral("Search results: 1 found"));
    // The search has a list of its own, so the pointer and all item numbers taken from the book
    // are out of date from here on.
    users = view->groups();
    EXPECT_EQ(itemNamed(*users, QStringLiteral("Отдел продаж")), -1);
    const int support = itemNamed(*users, QStringLiteral("Поддержка"));
    ASSERT_GE(support, 0);
    EXPECT_TRUE(users->isGroupOpen(support));
    const int maria = itemNamed(*users, QStringLiteral("Мария Петрова"));
    ASSERT_GE(maria, 0);
    EXPECT_TRUE(users->tileAt(maria)->isOpen());
    // The row keeps the search text, from which it draws the highlighted part of the name.
    EXPECT_EQ(users->tileAt(maria)->query(), QStringLiteral("петр"));
    // The online tab lists the found ones; its rows open only as the toggle says.
    auto* online = flat(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return online->countLine()->isVisible(); }, 5000));
    // A flat list has no group headers, so one found person means exactly one item, at index 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return online->groups()->itemCount() == 1; }, 5000));
    EXPECT_EQ(online->countLine()->text(), QStringLiteral("Search results: 1 found"));
    // The expand toggle was switched off above, so this row stays closed, unlike the rows found in
    // the book.
    EXPECT_FALSE(online->groups()->tileAt(0)->isOpen());

    // Clearing returns to the whole book.
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    drain();
    view = book(0);
    // Checked after a single drain and without waiting: an empty search brings the book back at
    // once instead of going through a search run.
    EXPECT_EQ(view->shows(), Shows::book);
    EXPECT_GE(itemNamed(*view->groups(), QStringLiteral("Отдел продаж")), 0);
    EXPECT_FALSE(view->countLine()->isVisible());
}

TEST_F(ContactPagesTest, RowHeaderAndLinesDialCopyAndOfferTheMenuOfDomainUsersOnly) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    // Opens all groups first, because rows in a closed group have no height and their parts could
    // not be clicked.
    QTest::mouseClick(tabs().expandAllButton(), Qt::LeftButton);
    drain();
    auto* users = book(0)->groups();
    const int ivan = itemNamed(*users, QStringLiteral("Иван Иванов"));
    ASSERT_GE(ivan, 0);

    // The display name dials the login; a number icon its number with the mapped kind.
    clickPart(*users, ivan, {Part::name, -1});
    auto call = lastCallNumber();
    ASSERT_TRUE(call);
    // The extra parentheses are needed: the macro would otherwise split the braces at their comma
    // and see three arguments.
    EXPECT_EQ(*call, (talvano::CallNumber{CallNumberType::sip, QStringLiteral("ivanov")}));
    // Ends this call before the next one, since lastCallNumber would accept a call that is still
    // listed as the answer to the next click.
    hangUpAll();
    // The second value is the position among parts that may occur several times, here the first
    // number. Parts that exist once, such as the name, are given -1.
    clickPart(*users, ivan, {Part::number, 0});
    call = lastCallNumber();
    ASSERT_TRUE(call);
    EXPECT_EQ(*call, (talvano::CallNumber{CallNumberType::mobile, QStringLiteral("+79990000102")}));
    hangUpAll();

    // The header opens the row: extension, login and number lines.
    auto* tile = users->tileAt(ivan);
    ASSERT_FALSE(tile->isOpen());
    clickPart(*users, ivan, {Part::chevron, -1});
    ASSERT_TRUE(tile->isOpen());
    EXPECT_TRUE(users->openRows().count(tile->contact())) << "a row built closed reports its opening";
    QStringList kinds;
    for (const auto& line : tile->lines())
        kinds << line.text;
    EXPECT_EQ(kinds, (QStringList{"102", "ivanov", "+79990000102"}));

    // Menus: Chat and Send file on the header and the number lines, nothing on the login line.
    // The running application fills "Send file" with its file transfers, so it is enabled.
    const QStringList userMenu{QStringLiteral("Chat"), QStringLiteral("Send file")};
    // A point 2 px inside the corner of the header, clear of the name and the icons, so the menu
    // is that of the header itself.
    EXPECT_EQ(menuAt(*users, users->partRect(ivan, {Part::header, -1}).topLeft() + QPoint(2, 2)), userMenu);
    EXPECT_EQ(menuAt(*users, users->partRect(ivan, {Part::lineValue, 0}).center()), userMenu);
    EXPECT_EQ(menuAt(*users, users->partRect(ivan, {Part::lineValue, 2}).center()), userMenu);
    EXPECT_EQ(menuAt(*users, users->partRect(ivan, {Part::lineValue, 1}).center()), QStringList{});

    // A personal contact with extension 25 dials and copies *25; its menu has no entries.
    ASSERT_TRUE(waitShows(2, Shows::book));
    auto* personal = book(2)->groups();
    const int kira = itemNamed(*personal, QStringLiteral("Кира Пинова"));
    ASSERT_GE(kira, 0);
    clickPart(*personal, kira, {Part::chevron, -1});
    auto* kiraTile = personal->tileAt(kira);
    ASSERT_TRUE(kiraTile->isOpen());
    // The row displays the bare extension 25. The star is added only when it is dialled or copied,
    // so the shown text and the used text differ for personal contacts.
    ASSERT_EQ(kiraTile->lines().front().kind, talvano::ContactTile::LineKind::extension);
    EXPECT_EQ(kiraTile->lines().front().text, QStringLiteral("25"));
    clickPart(*personal, kira, {Part::lineValue, 0});
    call = lastCallNumber();
    ASSERT_TRUE(call);
    EXPECT_EQ(*call, (talvano::CallNumber{CallNumberType::pin, QStringLiteral("*25")}));
    hangUpAll();
    clickPart(*personal, kira, {Part::lineCopy, 0});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("*25"));
    // Its "other" number is dialled as SIP text.
    clickPart(*personal, kira, {Part::number, 0});
    call = lastCallNumber();
    ASSERT_TRUE(call);
    // Only the kind is checked: a number type without a call kind of its own falls back to SIP.
    EXPECT_EQ(call->type, CallNumberType::sip);
    hangUpAll();
    QMenu* before = personal->openMenu();
    EXPECT_EQ(menuAt(*personal, personal->partRect(kira, {Part::header, -1}).topLeft() + QPoint(2, 2)),
              QStringList{});
    (void)before;
    // A domain contact's extension is dialled as it is.
    ASSERT_TRUE(waitShows(1, Shows::book));
    // Rows of this tab can be reached although no group was clicked here, because the expand
    // toggle pressed at the start covers the other books as well.
    auto* domain = book(1)->groups();
    const int romashka = itemNamed(*domain, QStringLiteral("ООО «Ромашка»"));
    ASSERT_GE(romashka, 0);
    clickPart(*domain, romashka, {Part::chevron, -1});
    clickPart(*domain, romashka, {Part::lineCopy, 0});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("301"));
    EXPECT_EQ(menuAt(*domain, domain->partRect(romashka, {Part::lineValue, 0}).center()), QStringList{});
}

TEST_F(ContactPagesTest, GroupsAndRowsSlideOpenAndShut) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    auto* users = book(0)->groups();
    const int sales = itemNamed(*users, QStringLiteral("Отдел продаж"));
    ASSERT_GE(sales, 0);
    // The rows of a group follow its header directly, so the item after the header is its first
    // row even while the group is closed.
    const int first = sales + 1;
    ASSERT_TRUE(users->tileAt(first));
    ASSERT_EQ(users->itemRect(first).height(), 0) << "a closed group shows no rows";
    // Rows of the group below the first one, and the height they take together when open.
    auto bodyHeight = [&] {
        // The sum ends at the next group's header, where tileAt gives null, or at the end of the
        // list.
        int sum = 0;
        for (int i = first; i < users->itemCount() && users->tileAt(i); ++i) {
            sum += users->itemRect(i).height();
        }
        return sum;
    };
    // Clicks without the shared click helper, because that one waits for the slide to finish and
    // this test has to look while it is still running.
    auto pressHeader = [&](int item) {
        const QRect header = users->itemRect(item);
        QTest::mouseClick(users->viewport(), Qt::LeftButton, Qt::NoModifier,
                          header.topLeft() + QPoint(20, 20));
    };

    pressHeader(sales);
    EXPECT_TRUE(users->isExpanding());
    // Read straight after the press: not even the height of one full row may be showing yet.
    EXPECT_LT(bodyHeight(), users->tileAt(first)->height()) << "the group starts from nothing";
    QTest::qWait(100);
    const int halfway = bodyHeight();
    settle(*users);
    const int open = bodyHeight();
    EXPECT_GT(halfway, 0);
    // Only asks for something strictly between shut and open. An exact half would depend on how
    // punctually the timer fires.
    EXPECT_LT(halfway, open) << "halfway through the 200 ms the rows are partly shown";
    // itemRect gives the part of the row that the list shows at the moment, and the tile its full
    // height; the two agree once the slide is over.
    EXPECT_EQ(users->itemRect(first).height(), users->tileAt(first)->height());

    // A row slides open under its header and shut again, and is closed only at the end.
    auto* tile = users->tileAt(first);
    const int closedRow = tile->height();
    users->scrollToItem(first);
    QTest::mouseClick(users->viewport(), Qt::LeftButton, Qt::NoModifier,
                      users->partRect(first, {Part::chevron, -1}).center());
    EXPECT_TRUE(tile->isOpen());
    // Fully open, the row adds one line height for each of its lines, so a row with three lines
    // ends at its closed height plus three of them. During the slide it must be below that.
    EXPECT_LT(users->itemRect(first).height(),
              closedRow + tile->lineCount() * talvano::ContactTile::lineHeight);
    settle(*users);
    EXPECT_EQ(users->itemRect(first).height(),
              closedRow + tile->lineCount() * talvano::ContactTile::lineHeight);
    QTest::mouseClick(users->viewport(), Qt::LeftButton, Qt::NoModifier,
                      users->partRect(first, {Part::chevron, -1}).center());
    // The row counts as open until it has finished closing, because its lines are still drawn on
    // the way. Only after settle may isOpen turn false.
    EXPECT_TRUE(tile->isOpen()) << "still sliding shut";
    settle(*users);
    EXPECT_FALSE(tile->isOpen());
    EXPECT_EQ(users->itemRect(first).height(), closedRow);

    // Closing the group hides its rows at the end of the slide.
    pressHeader(sales);
    // Closing starts from the full height, so the rows are still visible right after the press.
    EXPECT_GT(bodyHeight(), 0);
    settle(*users);
    EXPECT_EQ(bodyHeight(), 0);
}

// "Send file" in a colleague's menu asks the desktop's file picker over the list's window and
// hands the answer to the main window's transfers: a cancel starts nothing; a picked file starts
// a send to the row's login with that file, its window and its request to the engine; while that
// window is open the row says "one at a time" and does not ask again.
TEST_F(ContactPagesTest, SendFilePicksAFileAndHandsItToTheTransfers) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    // The colleague's row must be visible for its menu, hence all groups are opened first.
    QTest::mouseClick(tabs().expandAllButton(), Qt::LeftButton);
    drain();
    auto* users = book(0)->groups();
    const int ivan = itemNamed(*users, QStringLiteral("Иван Иванов"));
    ASSERT_GE(ivan, 0);
    // Used for all three menus below. That works because the list is neither scrolled nor changed
    // in between.
    const QPoint header = users->partRect(ivan, {Part::header, -1}).topLeft() + QPoint(2, 2);
    auto& transfers = container().notifier(talvano::fileTransferManagerProvider);
    const QString sendFile = QStringLiteral("Send file");

    pickedFile.reset();
    ASSERT_TRUE(chooseInMenu(*users, header, sendFile));
    ASSERT_EQ(pickerParents.size(), 1U);
    ASSERT_NE(pickerParents[0], nullptr);
    // The picker is given a widget of the list; what matters is that it belongs to the home
    // window, so that the dialog opens over it.
    EXPECT_EQ(pickerParents[0]->window(), window);
    // The answer comes through a timer after the menu has closed. Without this pause the empty
    // list of transfers would prove nothing.
    QTest::qWait(50);
    EXPECT_TRUE(transfers.state().transfers.empty()) << "cancelled: nothing is sent";

    const QString folder = testsupport::freshDir(QStringLiteral("send-file"));
    QFile file(folder + QStringLiteral("/Quarterly report.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // Closed before it is picked, so that all 5 bytes are on disk when the transfer reads the size
    // that is checked below.
    file.close();
    pickedFile = file.fileName();
    ASSERT_TRUE(chooseInMenu(*users, header, sendFile));
    ASSERT_EQ(pickerParents.size(), 2U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfers.state().transfers.size() == 1; }, 3000));
    // Copied out of the state, so that later changes to the list of transfers do not touch it.
    const talvano::FileTarget key = transfers.state().transfers.front();
    EXPECT_EQ(key.toId, QStringLiteral("ivanov"));
    EXPECT_EQ(key.transferType, talvano::FileTransferType::send);
    EXPECT_EQ(key.file.name, QStringLiteral("Quarterly report.pdf"));
    EXPECT_EQ(key.file.path, QFileInfo(folder + QStringLiteral("/Quarterly report.pdf")).absoluteFilePath());
    EXPECT_EQ(key.file.size, 5);
    // The request leaves through the engine to the colleague, carrying this transfer's hash.
    std::vector<nlohmann::json> requests;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Emptied in each round, because the journal is read from its start again and its
            // entries would otherwise be counted twice.
            requests.clear();
            for (const auto& e : testsupport::engineJournal("ConfigurationController.sendTextMessage")) {
                // The same engine method carries other messages too, so the requests are picked
                // out by their content type.
                if (e["args"]["content"].contains("application/file-transfer")) {
                    requests.push_back(e);
                }
            }
            return !requests.empty();
        },
        3000));
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0]["args"]["to"], "ivanov@" + server.data().domainName);
    const auto request = talvano::FileTransferMessage::parse(
        contactpages::qs(requests[0]["args"]["content"]["application/file-transfer"].get<std::string>()));
    EXPECT_EQ(request.type, QStringLiteral("request"));
    EXPECT_EQ(request.name, QStringLiteral("Quarterly report.pdf"));
    EXPECT_EQ(request.size, QStringLiteral("5"));
    // The transfer's hash is its key's md5 with the digit 1 appended, and the size above travels
    // as text, not as a number.
    EXPECT_EQ(request.hash, key.md5 + QStringLiteral("1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transfers.noTransferWindowOpen(); }, 5000))
        << "the transfer's window opened";

    // The entry stays enabled during a transfer. It is the action behind it that refuses, so
    // choosing it succeeds while the number of picker calls stays at 2.
    ASSERT_TRUE(chooseInMenu(*users, header, sendFile));
    EXPECT_EQ(pickerParents.size(), 2U) << "one transfer at a time: the picker is not asked";
    QStringList shown;
    for (auto* dialog : window->findChildren<talvano::AlertDialog*>()) {
        for (auto* label : dialog->findChildren<QLabel*>()) {
            shown << label->text();
        }
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Only one file transfer at a time")))
        << shown.join(" | ").toStdString();
    // Leaves time for a wrongly started second transfer to appear before the count is taken.
    QTest::qWait(50);
    EXPECT_EQ(transfers.state().transfers.size(), 1U);
}

// A picked file whose name the peer would get changed (a line break, a tab) is refused with an
// alert in the interface's language; nothing is sent and no transfer window opens.
TEST_F(ContactPagesTest, SendFileRefusesANameWithControlCharactersWithAnAlert) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    QTest::mouseClick(tabs().expandAllButton(), Qt::LeftButton);
    drain();
    auto* users = book(0)->groups();
    const int ivan = itemNamed(*users, QStringLiteral("Иван Иванов"));
    ASSERT_GE(ivan, 0);
    const QPoint header = users->partRect(ivan, {Part::header, -1}).topLeft() + QPoint(2, 2);
    auto& transfers = container().notifier(talvano::fileTransferManagerProvider);
    const QString folder = testsupport::freshDir(QStringLiteral("send-file-control"));
    // One name with a line break and one with a tab. Each goes through the whole path from the
    // menu to the alert.
    for (const QString& name : {QStringLiteral("Report\nQ3.pdf"), QStringLiteral("tab\t.txt")}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("12345");
        file.close();
        pickedFile = file.fileName();
        ASSERT_TRUE(chooseInMenu(*users, header, QStringLiteral("Send file")));
        QStringList shown;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Starts afresh in each round, so the texts come from the dialogs open at that
                // moment.
                shown.clear();
                for (auto* dialog : window->findChildren<talvano::AlertDialog*>()) {
                    for (auto* label : dialog->findChildren<QLabel*>()) {
                        shown << label->text();
                    }
                }
                return !shown.isEmpty();
            },
            3000));
        EXPECT_TRUE(shown.contains(QStringLiteral("Cannot send file"))) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("The file name holds control characters (such as a line "
                                                  "break) and cannot be sent as it is. Rename the file and "
                                                  "try again.")))
            << shown.join(" | ").toStdString();
        QTest::qWait(50);
        EXPECT_TRUE(transfers.state().transfers.empty());
        EXPECT_TRUE(transfers.noTransferWindowOpen());
        for (auto* dialog : window->findChildren<talvano::AlertDialog*>()) {
            dialog->close();
        }
        // Objects waiting to be deleted are not removed by drain, so their removal is asked for by
        // name. A closed alert that lingered would be found in the next round and pass for the new
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drain();
    }
    // Looks at the journal of the whole test, so it covers both names at once.
    for (const auto& e : testsupport::engineJournal("ConfigurationController.sendTextMessage")) {
        EXPECT_FALSE(e["args"]["content"].contains("application/file-transfer")) << e.dump();
    }
}

TEST_F(ContactPagesTest, GroupExtensionCallsThePinAndStartTransferOpensTheChooser) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    auto* users = book(0)->groups();
    const int sales = itemNamed(*users, QStringLiteral("Отдел продаж"));
    ASSERT_GE(sales, 0);
    // Without a call the entry is still shown, only disabled, which menuAt reports with its
    // suffix. After the call below the same entry comes back without it.
    EXPECT_EQ(menuAt(*users, users->itemRect(sales).topLeft() + QPoint(5, 5)),
              QStringList{QStringLiteral("Start transfer (off)")})
        << "no call to transfer";
    click(*users, users->groupPinRect(sales));
    auto call = lastCallNumber();
    ASSERT_TRUE(call);
    // A group's extension is dialled unchanged, here 200, with no star as for a personal contact.
    EXPECT_EQ(*call, (talvano::CallNumber{CallNumberType::pin, QStringLiteral("200")}));
    const QString callId = container().read(parlokit::appCallStateProvider).activeCalls.last();

    EXPECT_EQ(menuAt(*users, users->itemRect(sales).topLeft() + QPoint(5, 5)),
              QStringList{QStringLiteral("Start transfer")});
    // Opens the dialog through its own function and not through the menu, so that the test holds
    // the dialog and can look inside.
    auto* dialog = talvano::transferToAlert(window, container(), *users->groupAt(sales));
    drain();
    auto* chooser = dialog->findChild<talvano::CallChooser*>();
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->entries().size(), 1);
    // Each entry carries the id of its call as object name, which ties the button to the call it
    // would transfer.
    EXPECT_EQ(chooser->entries().front()->objectName(), callId);
    EXPECT_TRUE(chooser->entries().front()->text().contains(QStringLiteral("00:00")));
    auto* cards = chooser->findChild<QScrollArea*>();
    ASSERT_NE(cards, nullptr);
    EXPECT_FALSE(cards->isHidden());
    hangUpAll();
    drain();
    // The open dialog follows the list of active calls, so no reopening is needed for the entry to
    // go.
    EXPECT_TRUE(chooser->entries().isEmpty()) << "an ended call drops out";
    EXPECT_TRUE(cards->isHidden()) << "no empty box in the dialog";
    dialog->close();
    drain();

    // Choosing a call closes the dialog and blind-transfers that call to the group's extension.
    click(*users, users->groupPinRect(sales));
    ASSERT_TRUE(lastCallNumber());
    const QString second = container().read(parlokit::appCallStateProvider).activeCalls.last();
    const int support = itemNamed(*users, QStringLiteral("Поддержка"));
    // This pointer turns null when the dialog is deleted, so the check after the choice can ask
    // about it without touching a dead object.
    QPointer<talvano::AlertDialog> open =
        talvano::transferToAlert(window, container(), *users->groupAt(support));
    drain();
    // value(0) gives null for an empty list, which the next line catches, where a plain index
    // would be out of range.
    auto* entry = open->findChild<talvano::CallChooser*>()->entries().value(0);
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    drain();
    const auto transfers = testsupport::engineJournal("CallController.transfer");
    // A single transfer in the journal also shows that the first dialog, closed without a choice,
    // transferred nothing.
    ASSERT_EQ(transfers.size(), 1U);
    EXPECT_EQ(transfers[0]["args"]["callId"], second.toStdString());
    // The address is made from the group's extension and the signed-in domain.
    EXPECT_EQ(transfers[0]["args"]["target"], "sip:300@" + server.data().domainName);
    QTest::qWait(50);
    EXPECT_TRUE(open.isNull() || !open->isVisible()) << "the dialog closed";
    hangUpAll();
}

TEST_F(ContactPagesTest, StarAddsToFavouritesAndTheChatActionOpensTheChatWindow) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    QTest::mouseClick(tabs().expandAllButton(), Qt::LeftButton);
    drain();
    auto* users = book(0)->groups();
    const int ivan = itemNamed(*users, QStringLiteral("Иван Иванов"));
    ASSERT_GE(ivan, 0);
    // Taken as a copy, because the test moves between tabs and looks the same contact up in
    // another list.
    const talvano::Contact contact = users->tileAt(ivan)->contact();
    // Read anew on each call, since the favourites change only some time after the tap.
    auto favs = [&] {
        return container().notifier(talvano::favouritesProvider(talvano::ContactType::domainUsers)).state();
    };
    EXPECT_FALSE(favs().contains(contact.id));
    clickPart(*users, ivan, {Part::star, -1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return favs().contains(contact.id); }, 3000));
    auto* fav = flat(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fav->groups()->findContact(contact) >= 0; }, 3000));
    // Fetching the favourites list has switched the tab, so the users book must be brought back
    // and its row looked up again.
    users = book(0)->groups();
    clickPart(*users, itemNamed(*users, QStringLiteral("Иван Иванов")), {Part::star, -1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !favs().contains(contact.id); }, 3000))
        << "a second tap removes";

    // The unread badge follows the chat store; a tap on it opens the chat window.
    testsupport::runTask(
        chats().newChatMessage(QStringLiteral("58"), testsupport::remoteText("a", "hi", 1700000000000)));
    drain();
    users = book(0)->groups();
    const int row = itemNamed(*users, QStringLiteral("Иван Иванов"));
    const QRect badge = users->partRect(row, {Part::badge, -1});
    ASSERT_FALSE(badge.isEmpty()) << "one unread message: the badge is shown";
    click(*users, badge);
    // The map is ordered by window id, so its last entry is the window opened latest. It counts as
    // ready only when its root view exists.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return instances.size() > 1 && instances.rbegin()->second->rootView(); }, 5000));
    // Opening the chat marks its messages as read, and the row's badge follows that count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chats().unreadMessageCount(QStringLiteral("58")) == 0; }, 5000));
    drain();
    EXPECT_TRUE(users->partRect(row, {Part::badge, -1}).isEmpty()) << "read: the badge is gone";
}

// The rows count what colleagues wrote: a contact row its chat's unread messages, a group row
// those of its members, read from the screen; opening a chat takes its count off both.
TEST_F(ContactPagesTest, BadgesCountAContactsAndAGroupsUnreadMessages) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    QTest::mouseClick(tabs().expandAllButton(), Qt::LeftButton);
    drain();
    // The expected badges are painted with the same design as the screen; with another one the
    // colours would not match.
    const talvano::Design design = talvano::homeDesign(container());
    auto* users = book(0)->groups();
    const int petrova = itemNamed(*users, QStringLiteral("Мария Петрова"));
    ASSERT_GE(petrova, 0);
    EXPECT_TRUE(users->partRect(petrova, {Part::badge, -1}).isEmpty()) << "no chat, no badge";
    EXPECT_TRUE(users->groupBadgeRect(itemNamed(*users, QStringLiteral("Поддержка"))).isEmpty());

    // What the colleagues' phones send, through the engine.
    const std::string domain = server.data().domainName;
    // Different numbers for each sender, so that a mix-up shows: the support group must count 2 +
    // 3 = 5 and the sales group 4, out of 9 in all.
    const struct {
        const char* login;
        int messages;
    } incoming[] = {{"petrova", 2}, {"sidorov", 3}, {"ivanov", 4}};
    // Counts over all senders, which gives every message a text of its own, m0 to m8, and the
    // total to wait for.
    int sent = 0;
    for (const auto& in : incoming) {
        for (int i = 0; i < in.messages; ++i, ++sent) {
            ASSERT_TRUE(testsupport::engineCommand({{"cmd", "incomingMessage"},
                                                    {"from", "sip:" + std::string(in.login) + "@" + domain},
                                                    {"body", {{"text/plain", "m" + std::to_string(sent)}}}})
                            .value("ok", false));
        }
    }
    // Messages are stored one after another as the engine delivers them, so the screen is read
    // only once all 9 are counted.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return container().read(talvano::chatsProvider).unreadMessagesCount() == sent; }, 5000));
    drain();

    const auto rowShows = [&](const char* name) {
        users = book(0)->groups();
        const int item = itemNamed(*users, QString::fromUtf8(name));
        if (item < 0) {
            // A different value from the -1 of badgeShown, so a failure tells a missing row from
            // an unreadable badge.
            return -2;
        }
        // The badge is read from a picture of the viewport, so the row has to be scrolled into
        // view before its rectangle is taken.
        users->scrollToItem(item);
        drain();
        return users->groupAt(item) ? badgeShown(*users, users->groupBadgeRect(item), design)
                                    : badgeShown(*users, users->partRect(item, {Part::badge, -1}), design);
    };
    EXPECT_EQ(rowShows("Мария Петрова"), 2);
    EXPECT_EQ(rowShows("Пётр Сидоров"), 3);
    EXPECT_EQ(rowShows("Иван Иванов"), 4);
    EXPECT_EQ(rowShows("Поддержка"), 5) << "Петрова and Сидоров";
    EXPECT_EQ(rowShows("Отдел продаж"), 4) << "Иванов only";

    // Opening Петрова's chat from her row reads her messages.
    users = book(0)->groups();
    const int row = itemNamed(*users, QStringLiteral("Мария Петрова"));
    users->scrollToItem(row);
    drain();
    // Kept for later: once the chat is read, the list gives an empty rectangle for this badge and
    // its place could no longer be found.
    const QRect badge = users->partRect(row, {Part::badge, -1});
    EXPECT_TRUE(showsBadgeRed(*users, badge, design));
    ASSERT_TRUE(chooseInMenu(*users, users->partRect(row, {Part::header, -1}).topLeft() + QPoint(2, 2),
                             QStringLiteral("Chat")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chats().unreadMessageCount(QStringLiteral("59")) == 0; }, 5000));
    drain();
    users = book(0)->groups();
    EXPECT_TRUE(
        users->partRect(itemNamed(*users, QStringLiteral("Мария Петрова")), {Part::badge, -1}).isEmpty());
    // Must come before the next call of rowShows, which scrolls the list and would put another
    // piece of it at the remembered place.
    EXPECT_FALSE(showsBadgeRed(*users, badge, design)) << "where her badge stood";
    // Two messages have been read, so the group drops from 5 to 3 and the tab's badge from 9 to 7,
    // while the other group keeps its 4.
    EXPECT_EQ(rowShows("Поддержка"), 3);
    EXPECT_EQ(rowShows("Иван Иванов"), 4);
    EXPECT_EQ(tabs().usersBadge()->text(), QStringLiteral("7"));
}

TEST_F(ContactPagesTest, SearchFieldPublishesEveryEditClearsAndTakesCopyDropsOnly) {
    showHome();
    auto query = [&] { return container().read(talvano::searchQueryProvider); };
    EXPECT_FALSE(search->clearButton()->isVisibleTo(search));
    EXPECT_EQ(search->field()->placeholderText(), QStringLiteral("Number search"));
    // Each key press must reach the shared search text straight away, so the text is read without
    // any wait in between.
    QTest::keyClick(search->field(), Qt::Key_1);
    EXPECT_EQ(query(), QStringLiteral("1"));
    EXPECT_TRUE(search->clearButton()->isVisibleTo(search));
    QTest::keyClick(search->field(), Qt::Key_2);
    EXPECT_EQ(query(), QStringLiteral("12"));
    QTest::keyClick(search->field(), Qt::Key_Space);
    EXPECT_EQ(query(), QStringLiteral("12 ")) << "no trimming";
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    EXPECT_EQ(query(), QString());
    EXPECT_TRUE(search->field()->text().isEmpty());
    EXPECT_FALSE(search->clearButton()->isVisibleTo(search));
    QTest::keyClick(search->field(), Qt::Key_7);
    // Deleting the last character by hand has to end in the same state as the clear button: an
    // empty search and no button.
    QTest::keyClick(search->field(), Qt::Key_Backspace);
    EXPECT_EQ(query(), QString());
    EXPECT_FALSE(search->clearButton()->isVisibleTo(search));

    const struct {
        const char* name;
        Qt::DropActions allowed;
        bool plainText;
        QString expected;
    } drops[] = {
        {"a copy of plain text replaces the content", Qt::CopyAction | Qt::MoveAction, true, "Петров"},
        {"a move-only drag is refused", Qt::MoveAction, true, "old"},
        {"an item without plain text changes nothing", Qt::CopyAction, false, "old"},
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(d.name);
        // Setting the text from code also updates the shared search, which is why a refused drop
        // must leave both reading "old".
        search->field()->setText(QStringLiteral("old"));
        QMimeData data;
        if (d.plainText) {
            data.setText(QStringLiteral("Петров"));
        } else {
            data.setData(QStringLiteral("application/octet-stream"), "x");
        }
        const QPoint at = search->field()->rect().center();
        QDragEnterEvent enter(at, d.allowed, &data, Qt::LeftButton, Qt::NoModifier);
        // Sent to the whole search widget and not to the line edit inside it, since the widget
        // decides about the drag and draws the border.
        QApplication::sendEvent(search, &enter);
        // Derived from the expected text: a drop that changes the content must have been accepted
        // on entering, and one that leaves "old" must not.
        const bool taken = d.expected != QStringLiteral("old");
        EXPECT_EQ(enter.isAccepted(), taken);
        EXPECT_EQ(search->isDragOver(), taken);
        EXPECT_EQ(search->borderWidth(), taken ? 2 : 1);
        // A drop is delivered only after an accepted entry, as the platform does it, so a refused
        // drag ends here.
        if (enter.isAccepted()) {
            QDropEvent drop(QPointF(at), d.allowed, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(search, &drop);
        }
        EXPECT_FALSE(search->isDragOver());
        EXPECT_EQ(search->field()->text(), d.expected);
        EXPECT_EQ(query(), d.expected);
    }
    // A new field shows the search in force, with its clear button and the white background.
    talvano::SearchNumber again(container());
    // The last case was refused, so the shared text is still "old", and a newly built field must
    // pick it up without any edit.
    EXPECT_EQ(again.field()->text(), QStringLiteral("old"));
    EXPECT_TRUE(again.hasText());
    EXPECT_EQ(again.background(), QColor(Qt::white));
}

// The rows tick and count the users of the kind the settings page chose (its tab holder), within
// that kind's limit, and follow the holder while they are shown.
TEST_F(ContactPagesTest, SubscriptionModeTicksRowsWithinTheLimitOfTheKind) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    const QColor accent = talvano::palette::primary.colorFor(talvano::homeDesign(container()));
    // What the user sees: the check box filled in the accent colour.
    const auto ticked = [&](talvano::ContactGroups& list, int item) {
        // Scrolled first, because the pixel is read from a picture of the visible part. The sample
        // point lies 5 px inside the box, past its border.
        list.scrollToItem(item);
        const QRect box = list.partRect(item, {Part::checkbox, -1});
        return list.viewport()->grab().toImage().pixelColor(box.topLeft() + QPoint(5, 5)) == accent;
    };
    // Each kind is tested with its own limit and with the other kind beside it, so the two rounds
    // mirror each other.
    const struct {
        talvano::SipNotificationType kind;
        talvano::SipNotificationType other;
        int limit;
    } kinds[] = {{talvano::SipNotificationType::presence, talvano::SipNotificationType::dialog, 24},
                 {talvano::SipNotificationType::dialog, talvano::SipNotificationType::presence, 10}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.limit);
        for (const auto kind : {k.kind, k.other}) {
            auto& held = container().notifier(talvano::buddyStorageProvider(kind));
            // Walks over a copy of the set, because each removal changes the set held by the
            // notifier. Both kinds are emptied, as the first round leaves users in the storage
            // that the second one needs empty.
            for (const QString& uri : std::set<QString>(held.state())) {
                held.buddyAction(uri, false);
            }
        }
        container().notifier(talvano::notificationTabProvider).setState(k.kind);
        // The third argument turns on the mode with check boxes, in which a click on a row ticks
        // it instead of opening it. The page reads the kind from the holder, so that is set first.
        talvano::ContactGroupsByType page(container(), talvano::ContactType::domainUsers, true, nullptr);
        page.resize(425, 600);
        page.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.shows() == Shows::book; }, 5000));
        auto* list = page.groups();
        const int ivan = itemNamed(*list, QStringLiteral("Иван Иванов"));
        ASSERT_GE(ivan, 0);
        EXPECT_TRUE(list->isGroupOpen(itemNamed(*list, QStringLiteral("Отдел продаж")))) << "groups open";
        EXPECT_TRUE(list->partRect(ivan, {Part::star, -1}).isEmpty()) << "no star";
        EXPECT_TRUE(list->partRect(ivan, {Part::number, 0}).isEmpty()) << "no number icons";
        EXPECT_TRUE(list->partRect(ivan, {Part::chevron, -1}).isEmpty()) << "no chevron";
        EXPECT_EQ(menuAt(*list, list->itemRect(itemNamed(*list, QStringLiteral("Отдел продаж"))).topLeft() +
                                    QPoint(5, 5)),
                  QStringList{})
            << "no transfer menu";
        auto& buddies = container().notifier(talvano::buddyStorageProvider(k.kind));
        const talvano::Contact ivanov = list->tileAt(ivan)->contact();
        // Full: all but one place taken by others, then Ivanov takes the last.
        for (int i = 0; i < k.limit - 1; ++i) {
            talvano::Contact other = ivanov;
            other.id = 5000 + i;
            other.name = QStringLiteral("other%1").arg(i);
            buddies.changeContactSubState(other);
        }
        clickPart(*list, ivan, {Part::header, -1});
        ASSERT_TRUE(buddies.checkIfContactSubscribed(ivanov));
        EXPECT_FALSE(list->tileAt(ivan)->isOpen()) << "a click does not open the row";
        const int maria = itemNamed(*list, QStringLiteral("Мария Петрова"));
        const talvano::Contact petrova = list->tileAt(maria)->contact();
        // The limit has just been reached, so this click on an unticked row must do nothing. The
        // click after it frees a place, and only then does the same row accept a tick.
        clickPart(*list, maria, {Part::header, -1});
        EXPECT_FALSE(buddies.checkIfContactSubscribed(petrova)) << "no room: an unticked row does not react";
        clickPart(*list, ivan, {Part::checkbox, -1});
        EXPECT_FALSE(buddies.checkIfContactSubscribed(ivanov)) << "a ticked row can always be unticked";
        clickPart(*list, maria, {Part::checkbox, -1});
        EXPECT_TRUE(buddies.checkIfContactSubscribed(petrova)) << "room again";
        // Checks the picture as well as the storage: the box has to be filled for the ticked user
        // and empty for the other.
        EXPECT_TRUE(ticked(*list, maria));
        EXPECT_FALSE(ticked(*list, ivan));

        // Another kind chosen: the same rows show and change that kind's users.
        auto& others = container().notifier(talvano::buddyStorageProvider(k.other));
        // The page stays open while the kind changes, so its rows have to be redrawn from the
        // other storage by themselves.
        container().notifier(talvano::notificationTabProvider).setState(k.other);
        drain();
        EXPECT_FALSE(ticked(*list, maria)) << "the other kind holds nobody";
        // Remembered to show that ticks made under the other kind do not change this one.
        const std::size_t full = buddies.state().size();
        clickPart(*list, ivan, {Part::checkbox, -1});
        EXPECT_TRUE(others.checkIfContactSubscribed(ivanov)) << "there is room in the other kind";
        EXPECT_TRUE(ticked(*list, ivan));
        EXPECT_EQ(buddies.state().size(), full) << "the first kind is left as it was";
        // Unticked again, so that neither the box nor the other storage keeps the user.
        clickPart(*list, ivan, {Part::checkbox, -1});
        EXPECT_FALSE(others.checkIfContactSubscribed(ivanov));
    }
}

// What a search highlights is drawn heavy: the row gives it the width it takes so, and no digit
// of a matched number (the user may copy it by eye) is cut off.
TEST_F(ContactPagesTest, HighlightedMatchesKeepTheWidthTheyAreDrawnWith) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    // The widths are worked out from the same fonts the rows use, once as they are and once in the
    // heavy weight of a match.
    QFont heavyName = talvano::contactNameFont();
    heavyName.setWeight(QFont::Black);
    QFont heavyPin = talvano::contactPinFont();
    heavyPin.setWeight(QFont::Black);
    const QFontMetricsF plain(talvano::contactNameFont());
    const QFontMetricsF name(heavyName);
    const QFontMetricsF pin(heavyPin);
    // A match may cover all of a text or only its end. For the query 00102 the first 7 characters
    // of the number are measured plain and the last 5 heavy. The bracketed extension is measured
    // heavy throughout, in the two pieces it is drawn in.
    const struct {
        const char* query;
        talvano::ContactTile::Hit part;
        qreal width; // the text as drawn: the plain part, then the heavy match
    } cases[] = {
        {"+79990000102", {Part::lineValue, 2}, name.horizontalAdvance(QStringLiteral("+79990000102"))},
        {"00102",
         {Part::lineValue, 2},
         plain.horizontalAdvance(QStringLiteral("+799900")) +
             name.horizontalAdvance(QStringLiteral("00102"))},
        {"Иван Иванов", {Part::name, -1}, name.horizontalAdvance(QStringLiteral("Иван Иванов"))},
        {"102",
         {Part::pin, -1},
         pin.horizontalAdvance(QStringLiteral("[")) + pin.horizontalAdvance(QStringLiteral("102]"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        search->field()->setText(QString::fromUtf8(c.query));
        auto* view = book(0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return view->shows() == Shows::search && view->groups()->tileAt(1) != nullptr; }, 5000));
        auto* list = view->groups();
        const int ivan = itemNamed(*list, QStringLiteral("Иван Иванов"));
        ASSERT_GE(ivan, 0);
        ASSERT_TRUE(list->tileAt(ivan)->isOpen());
        list->scrollToItem(ivan);
        // The rectangle has whole pixels while the measured width has fractions, so a text of 83.6
        // px may be given 83.
        EXPECT_GE(list->partRect(ivan, c.part).width(), std::floor(c.width));
    }

    // A caller's name in the history: the highlighted title asks for its drawn width.
    talvano::SafeTileQueryString title(QStringLiteral("Anna Andersen"), QStringLiteral("Anna Andersen"),
                                       Qt::black, talvano::Design::korvel, 700);
    QFont heavy = title.font();
    heavy.setWeight(QFont::Black);
    EXPECT_GE(title.sizeHint().width(),
              std::floor(QFontMetricsF(heavy).horizontalAdvance(QStringLiteral("Anna Andersen"))));
    // With the width it asked for, the title must need no more height than its hint, which it
    // would if the text wrapped.
    title.resize(title.sizeHint());
    EXPECT_EQ(title.heightForWidth(title.width()), title.sizeHint().height()) << "one line, nothing wrapped";
}

// The first keystroke keeps the book on screen until the search has delivered (never "0 found"
// over an empty list); a new search text starts the found list at its top.
TEST_F(ContactPagesTest, TheBookStaysUntilTheFirstResultAndANewSearchStartsAtTheTop) {
    // Adds 30 users to one group before the sign-in, enough for the found list to need scrolling.
    // Their logins run from user0 to user29, which the two searches below rely on.
    server.editData([](fakepbx::FakePbxData& d) {
        for (int i = 0; i < 30; ++i) {
            fakepbx::FakePbxUser u;
            u.id = 700 + i;
            u.login = "user" + std::to_string(i);
            u.displayName = "Сотрудник " + std::to_string(i);
            u.pin = std::to_string(700 + i);
            u.email = u.login + "@demo.vats.test";
            u.mobile = "+7999111" + std::to_string(1000 + i);
            u.groupId = 1;
            u.state = "Online";
            d.users.push_back(u);
        }
    });
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    auto* view = book(0);

    // The search workers held back: the text is set, its result not yet there. The gate opens
    // when this test ends, however it ends.
    QThreadPool* pool = QThreadPool::globalInstance();
    // Holds the worker threads until the test lets go. The semaphore is shared with the waiting
    // tasks, so it stays alive for them even after this object is gone.
    struct Gate {
        std::shared_ptr<QSemaphore> semaphore = std::make_shared<QSemaphore>();
        int held = 0;
        // The count is set to 0 as it is released, so the destructor's second call frees nothing
        // more after the test has opened the gate itself.
        void open() { semaphore->release(std::exchange(held, 0)); }
        ~Gate() { open(); }
    } gate;
    // One blocking task for each thread the pool may run: with 4 threads, 4 tasks occupy it, and
    // the search waits in the queue until the gate releases all 4.
    gate.held = pool->maxThreadCount();
    for (int i = 0; i < gate.held; ++i) {
        pool->start([semaphore = gate.semaphore] { semaphore->acquire(); });
    }
    typeInto(search->field(), QStringLiteral("user"));
    drain();
    QTest::qWait(50);
    // The text has been typed but its result is held back, so the view must still show the whole
    // book and no count.
    EXPECT_EQ(view->shows(), Shows::book);
    EXPECT_GE(itemNamed(*view->groups(), QStringLiteral("Отдел продаж")), 0) << "the book is shown";
    EXPECT_FALSE(view->countLine()->isVisible());
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->shows() == Shows::search; }, 5000));
    // The line counts groups and not people: all 30 users match, and they share one group.
    EXPECT_EQ(view->countLine()->text(), QStringLiteral("Search results: 1 found"));

    auto* found = view->groups();
    // The list must be scrollable, or the position 0 expected later would hold without any reset.
    ASSERT_GT(found->verticalScrollBar()->maximum(), 0);
    found->verticalScrollBar()->setValue(found->verticalScrollBar()->maximum());
    QTest::keyClick(search->field(), Qt::Key_1);
    // The view is already in search mode from the first text, so the new result is recognised by
    // its rows. For user1 these are users 1 and 10 to 19, while user 2 has to be gone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int user1 = itemNamed(*view->groups(), QStringLiteral("Сотрудник 1"));
            return view->shows() == Shows::search && user1 >= 0 &&
                   itemNamed(*view->groups(), QStringLiteral("Сотрудник 2")) < 0;
        },
        5000));
    // The 11 remaining rows must still overflow the list, so that the value 0 on the next line is
    // a real return to the top.
    ASSERT_GT(view->groups()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->groups()->verticalScrollBar()->value(), 0) << "the new search starts at the top";
    // Lets the released tasks finish, so that none of them is left occupying the shared pool for
    // the next test.
    pool->waitForDone(2000);
}

// The search fields show the shared text: a page that resets it (the Subscriptions page on
// opening) empties every field, with its clear button.
TEST_F(ContactPagesTest, SearchFieldsFollowTheSharedSearchText) {
    showHome();
    typeInto(search->field(), QStringLiteral("ива"));
    ASSERT_EQ(container().read(talvano::searchQueryProvider), QStringLiteral("ива"));
    ASSERT_TRUE(search->clearButton()->isVisibleTo(search));
    talvano::NotificationSettings page(container());
    page.show();
    // The reset comes some time after the page is shown, hence the wait before the other field is
    // read.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return container().read(talvano::searchQueryProvider).isEmpty(); }, 3000));
    drain();
    EXPECT_EQ(search->field()->text(), QString()) << "the reset shows in the home screen's field";
    EXPECT_FALSE(search->clearButton()->isVisibleTo(search));
    // An empty field goes back to the light ground, whereas one with text is white.
    EXPECT_EQ(search->background(), talvano::palette::lightBackground.colorFor(talvano::Design::korvel));
    // The page's search widget wraps a line edit, and the letters have to be sent to that inner
    // field.
    auto* own = page.presenceTab()->searchField()->findChild<QLineEdit*>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->text(), QString());
    typeInto(own, QStringLiteral("пет"));
    drain();
    // The link works both ways: typing in the page's field appears in the one on the home screen.
    EXPECT_EQ(search->field()->text(), QStringLiteral("пет"));
    EXPECT_TRUE(search->clearButton()->isVisibleTo(search));
}

// Subscriptions belong to the session: A signs in and subscribes a colleague, then the user
// changes to B. B sees none of A's users ticked or counted, and B's first choice is stored under
// B's key alone, A's stored list untouched.
TEST_F(ContactPagesTest, SubscriptionsEndWithTheSessionAndTheNextUserStartsWithNone) {
    showHome();
    ASSERT_TRUE(waitShows(0, Shows::book));
    const QString domain = contactpages::qs(server.data().domainName);
    auto presence = [&]() -> talvano::BuddyStorageNotifier& {
        return container().notifier(talvano::buddyStorageProvider(talvano::SipNotificationType::presence));
    };
    // Reads straight from the store, past the notifier, to see what outlives the session. The key
    // is made of the login, the domain and the kind, so each user has an entry of their own;
    // without an open box the answer is an empty value.
    auto stored = [&](const QString& login) {
        platform::Box* box = container().read(talvano::userSubsBoxProvider);
        return box ? box->get(
                         platform::StoreKey(login + QLatin1Char('@') + domain + QStringLiteral("_presence")))
                   : platform::StoreValue();
    };
    // Uses fatal assertions, which leave only this lambda, so its calls are wrapped to stop the
    // test as well.
    auto tick = [&](talvano::NotificationSettings& page, const QString& name) {
        auto* tab = qobject_cast<talvano::ContactGroupsByType*>(page.presenceTab()->contactList());
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->shows() == Shows::book; }, 10000));
        auto* list = tab->groups();
        const int row = itemNamed(*list, name);
        ASSERT_GE(row, 0);
        clickPart(*list, row, {Part::checkbox, -1});
    };
    const auto texts = container().read(talvano::localizationsProvider);
    {
        talvano::NotificationSettings page(container());
        page.resize(425, 700);
        page.show();
        ASSERT_NO_FATAL_FAILURE(tick(page, QStringLiteral("Иван Иванов")));
        EXPECT_EQ(presence().state(), (std::set<QString>{QStringLiteral("ivanov@") + domain}));
        EXPECT_EQ(page.presenceTab()->countLine()->text(), texts->subsSettingsChosenStats(1, 24));
    }
    // Kept until the end of the test, where the first user's entry is compared with it after the
    // second user has made a choice.
    const platform::StoreValue ofA = stored(QStringLiteral("demo"));
    ASSERT_EQ(ofA, platform::StoreValue(
                       platform::StoreValue::List{platform::StoreValue(QStringLiteral("ivanov@") + domain)}));

    // Change of user: A signs out, B (petrova) signs in.
    testsupport::runTask(app().logout());
    drain();
    // Signing out empties what the notifier holds in memory, but the stored entry stays, as the
    // last check shows.
    EXPECT_TRUE(presence().state().empty()) << "signed out: nobody's subscriptions are held";
    const auto answer =
        testsupport::runTask(container()
                                 .read(talvano::apiProvider)
                                 ->auth(domain, QStringLiteral("petrova"),
                                        contactpages::qs(server.password()), QString(), std::nullopt, true));
    container()
        .notifier(talvano::authorizationDataProvider)
        .setState(std::make_shared<talvano::AuthorizationData>(talvano::AuthorizationData::fromSignIn(
            answer.token, answer.refreshToken, contactpages::qs(server.password()))));
    drain();
    // Makes sure the change of user has taken effect; otherwise the empty set on the next line
    // could simply be what the sign-out left.
    ASSERT_EQ(container().read(talvano::userProvider).userName, QStringLiteral("petrova"));
    EXPECT_TRUE(presence().state().empty());
    {
        // A new page for the new session, as the first one was destroyed at the end of its block
        // before the sign-out.
        talvano::NotificationSettings page(container());
        page.resize(425, 700);
        page.show();
        drain();
        EXPECT_EQ(page.presenceTab()->countLine()->text(), texts->subsSettingsChosenStats(0, 24));
        ASSERT_NO_FATAL_FAILURE(tick(page, QStringLiteral("Пётр Сидоров")));
        EXPECT_EQ(presence().state(), (std::set<QString>{QStringLiteral("sidorov@") + domain}))
            << "A's colleague is not carried over";
    }
    // Holds only the second user's choice. A list carried over from the first user would have been
    // written here along with it.
    EXPECT_EQ(stored(QStringLiteral("petrova")),
              platform::StoreValue(
                  platform::StoreValue::List{platform::StoreValue(QStringLiteral("sidorov@") + domain)}));
    EXPECT_EQ(stored(QStringLiteral("demo")), ofA) << "A's stored list is left as it was";
}

TEST(ContactHelpers, MailtoKeepsEveryCharacterInTheAddress) {
    // The characters chosen have a meaning in a link: a question mark starts the parameters, an
    // ampersand separates them and a hash starts a fragment. Text that already looks encoded, a
    // percent sign with two digits, must come back as those same characters, so the percent sign
    // has to be encoded itself.
    const struct {
        QString address;
        QString path;
    } cases[] = {
        {"ann@example.org", "ann@example.org"},
        {"a?subject=x@example.org", "a?subject=x@example.org"},
        {"a&bcc=evil@x.org", "a&bcc=evil@x.org"},
        {"a#frag@example.org", "a#frag@example.org"},
        {"ann lee@example.org", "ann lee@example.org"},
        {"анна@пример.рф", "анна@пример.рф"},
        {"a%3Fb@example.org", "a%3Fb@example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const QUrl url = talvano::newEmailUrl(c.address, QStringLiteral("No subject"));
        ASSERT_TRUE(url.isValid()) << url.errorString().toStdString();
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(QUrl::FullyDecoded), c.path);
        const QUrlQuery query(url);
        // Exactly one parameter is allowed. An address whose characters had leaked into the query
        // would bring others with it.
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
                  (QList<std::pair<QString, QString>>{{"subject", "No subject"}}));
        // Read back from its text, as a mail program does: still one address, one parameter.
        const QUrl reread(QString::fromLatin1(url.toEncoded()));
        EXPECT_EQ(reread.path(QUrl::FullyDecoded), c.path);
        EXPECT_EQ(QUrlQuery(reread).queryItems(QUrl::FullyDecoded).size(), 1);
        EXPECT_FALSE(reread.hasFragment());
    }
}

TEST(ContactHelpers, WidthsKindsAndTargets) {
    // The position is the count of numbers. From 1 to 5 each further number takes 20 px, 295 down
    // to 215, while 6 and 7 get the widest value, 315. With the flag set, each width is 50 less,
    // so 310 becomes 260.
    const int widths[] = {310, 295, 275, 255, 235, 215, 315, 315};
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(talvano::getMaxWidth(n, false), widths[n]) << n;
        EXPECT_EQ(talvano::getMaxWidth(n, true), widths[n] - 50) << n;
    }
    using N = pbxrest::NumberType;
    // The last two kinds have no call kind of their own and are both dialled as SIP.
    const std::pair<N, CallNumberType> kinds[] = {
        {N::mobile, CallNumberType::mobile}, {N::office, CallNumberType::office},
        {N::ip, CallNumberType::ip},         {N::home, CallNumberType::home},
        {N::other, CallNumberType::sip},     {N::swaggerGeneratedUnknown, CallNumberType::sip}};
    for (const auto& [from, to] : kinds) {
        EXPECT_EQ(talvano::callNumberTypeOf(from), to);
    }
    // Shows the fallback for a contact without a login: nothing can be called at first, and once a
    // number is added the name calls it with the kind mapped from its type.
    talvano::Contact noLogin;
    noLogin.contactType = talvano::ContactType::domain;
    EXPECT_FALSE(talvano::displayNameCallTarget(noLogin)) << "no login, no number: the name calls nothing";
    noLogin.numbers.append({1, QStringLiteral("+7000"), N::office});
    EXPECT_EQ(talvano::displayNameCallTarget(noLogin),
              (talvano::CallNumber{CallNumberType::office, QStringLiteral("+7000")}));
}

} // namespace
