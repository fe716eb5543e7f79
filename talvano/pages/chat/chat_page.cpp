/*
 * Shows one chat in its own window: a bar with call and delete buttons, the message history and an
 * input line. The constructor fills the model before it connects the signals; later messages enter
 * through send() or onWindowCall(), and both prepend to the model, refresh the empty label and
 * scroll down. Requests to the main window run as spawned coroutines that can outlive the page, so
 * they hold a weak pointer to _alive and test it before touching the page or its log. Scrolling,
 * inserted rows and the opening timer all lead to reportVisibleAsRead(), which tells the main
 * window how far the user has read.
 */
#include "talvano/pages/chat/chat_page.h"

#include "platform/async/spawn.h"
#include "platform/json/json_text.h"
#include "platform/windows/window_call_error.h"
#include "talvano/components/simple_alert.h"
#include "talvano/icons/svg_gen_image.h"
#include "talvano/icons/x16x16_korvel.h"
#include "talvano/state/app_user.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/utils/random_string.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvano {

namespace {

constexpr SvgGenImage callIcon{"assets/korvel/x24x24/call_audio.svg"};

// The chat view kit's own Russian labels.
const QString unreadHeaderLabel = QStringLiteral("Непрочитанные сообщения");
const QString inputPlaceholder = QStringLiteral("Сообщение");
const QString sendLabel = QStringLiteral("Отправить");

// A delete-forever picture (a bin with a cross) in one colour, drawn so that it matches the white
// call icon on the bar; the platform's trash icon has colours of its own.
QIcon deleteForeverIcon(const QColor& colour, qreal ratio) {
    // The pixmap gets 24 times the ratio in device pixels a side, 36 at a ratio of 1.5. Setting
    // the same ratio on it lets the shapes below keep the coordinates of a 24 by 24 square on
    // every screen.
    QPixmap picture(QSize(24, 24) * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before anything is drawn on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRect(QRectF(5, 5, 14, 2));  // lid
    painter.drawRect(QRectF(9.5, 3, 5, 2)); // handle
    painter.drawRoundedRect(QRectF(6, 8, 12, 13), 1.5, 1.5);
    QPen cross(QColor(0x1E, 0x6F, 0xB8), 1.8);
    cross.setCapStyle(Qt::RoundCap);
    painter.setPen(cross);
    painter.drawLine(QPointF(9.5, 11.5), QPointF(14.5, 17.5));
    painter.drawLine(QPointF(14.5, 11.5), QPointF(9.5, 17.5));
    // The painter has to let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(picture);
}

// A call to the main window whose answer nobody waits for. It can end after the page and its
// window's log are gone (the window closed, the process quitting): then it logs nothing.
QCoro::Task<void> tellMainWindow(platform::WindowLink link, QString method, std::optional<QString> argument,
                                 std::weak_ptr<bool> alive, platform::Logger* log) {
    try {
        (void)co_await link.invokeMethod(platform::mainWindowId, method, std::move(argument));
    } catch (...) {
        if (!alive.expired()) {
            platform::logFailure(*log, method, std::current_exception());
        }
    }
}

} // namespace

ChatPage::ChatPage(platform::ProviderContainer& container, const ChatState& chat, Contact contact,
                   platform::WindowLink link, QWidget* parent)
    : QWidget(parent), _container(container), _chatId(chat.id), _contact(std::move(contact)),
      _link(std::move(link)) {
    setObjectName(QStringLiteral("ChatPage"));
    // The empty chat's text sits on the same white as the history.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    const auto texts = container.read(localizationsProvider);
    const auto engine = container.read(engineInstanceProvider);
    // _meId must be known before the bubble look is filled further down, because the look takes a
    // copy of it.
    if (engine && engine->authData) {
        const AppUser me = AppUser::fromSession(*engine->authData);
        _meId = QString::number(me.userId);
        _meName = me.userDisplayName;
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("chatAppBar"));
    bar->setFixedHeight(50);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor(0x1E, 0x6F, 0xB8));
    bar->setPalette(barPalette);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    _call = new QToolButton(bar);
    _call->setObjectName(QStringLiteral("chatCallButton"));
    _call->setIcon(callIcon.icon(QColor(Qt::white), QSize(24, 24)));
    _call->setIconSize(QSize(24, 24));
    _call->setAutoRaise(true);
    _title = new QLabel(texts->chatWithName(_contact.displayName), bar);
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignCenter);
    QPalette titlePalette = _title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    _title->setPalette(titlePalette);
    QFont titleFont = _title->font();
    titleFont.setPointSize(titleFont.pointSize() + 2);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _delete = new QToolButton(bar);
    _delete->setObjectName(QStringLiteral("chatDeleteButton"));
    _delete->setIcon(deleteForeverIcon(Qt::white, devicePixelRatioF()));
    _delete->setIconSize(QSize(24, 24));
    _delete->setAutoRaise(true);
    _delete->setToolTip(texts->deleteChat());
    // The style's raised hover panel is light: the white icons would vanish into it.
    for (QToolButton* button : {_call, _delete}) {
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 4px; padding: 4px; "
                                             "background: transparent; }"
                                             "QToolButton:hover { background: rgba(255, 255, 255, 46); }"
                                             "QToolButton:pressed { background: rgba(0, 0, 0, 46); }"));
    }
    barRow->addWidget(_call);
    barRow->addWidget(_title, 1);
    barRow->addWidget(_delete);
    column->addWidget(bar);

    // The model is filled before the view is attached, so the view starts with the newest page and
    // gets no row signals for it.
    _model.reset(chat.messageHistory);
    ChatBubbleLook look;
    look.meId = _meId;
    look.unreadLabel = unreadHeaderLabel;
    look.notSentLabel = texts->chatMessageNotSent();
    look.notSavedLabel = texts->chatMessageNotSaved();
    // The texts are captured by value because the delegate calls this long after the constructor
    // has returned.
    look.dateText = [texts](const QDateTime& time) {
        return texts->formatDate(time, QStringLiteral("dd MMM yyyy HH:mm"));
    };
    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("chatMessages"));
    _list->setModel(&_model);
    _list->setItemDelegate(new ChatBubbleDelegate(_model, look, _list));
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setUniformItemSizes(false);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setWordWrap(true);
    _list->setResizeMode(QListView::Adjust);
    _empty = new QLabel(texts->youHaveNoMessagesFromName(_contact.displayName), this);
    _empty->setTextFormat(Qt::PlainText);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    // The list and the empty text have equal stretch in the same column. refreshEmpty() shows just
    // one of them, which then takes the whole space between bar and input.
    column->addWidget(_list, 1);
    column->addWidget(_empty, 1);

    auto* inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(8, 8, 8, 8);
    _input = new QLineEdit(this);
    _input->setObjectName(QStringLiteral("chatInput"));
    _input->setPlaceholderText(inputPlaceholder);
    _send = new QPushButton(sendLabel, this);
    _send->setObjectName(QStringLiteral("chatSend"));
    _send->setVisible(false);
    inputRow->addWidget(_input, 1);
    inputRow->addWidget(_send);
    column->addLayout(inputRow);

    // Opening: no unread header when the newest message is the last one read.
    _lastReadId = chat.lastReadMessage;
    const auto& history = _model.messages();
    if (!history.empty() && _lastReadId &&
        chatMessageFields(history.front()).messageForUI.id == *_lastReadId) {
        _lastReadId.reset();
    }
    // When the last read message is not in the history, the loop finds nothing: no unread header
    // is set and _lastReported stays empty, so the first visible message is reported whatever its
    // time.
    if (_lastReadId) {
        for (std::size_t i = 0; i < history.size(); ++i) {
            const ChatKitMessage& shown = chatMessageFields(history[i]).messageForUI;
            if (shown.id == *_lastReadId) {
                _lastReported = shown;
                if (i > 0) {
                    // The header stands above the oldest message after the last read one, with
                    // the last read one above it.
                    _model.showThrough(i);
                    // The index i counts from the newest message and equals the number of unread
                    // ones. With 100 rows and i = 3 the header goes above row 97, rows 97 to 99
                    // are unread and row 96 is the last one read. The row count is taken after
                    // showThrough(), which may have added rows.
                    _model.setUnreadRow(_model.rowCount() - static_cast<int>(i));
                }
                break;
            }
        }
    }
    refreshEmpty();

    connect(_input, &QLineEdit::textChanged, this,
            [this](const QString& text) { _send->setVisible(!text.isEmpty()); });
    connect(_input, &QLineEdit::returnPressed, this, [this] { send(_input->text()); });
    connect(_send, &QPushButton::clicked, this, [this] { send(_input->text()); });
    connect(_delete, &QToolButton::clicked, this, [this] { askToDelete(); });
    connect(_call, &QToolButton::clicked, this, [this] {
        platform::spawn(tellMainWindow(_link, QStringLiteral("makeCall"), _contact.name.value_or(QString()),
                                       _alive, &_container.logger()),
                        _container.logger(), QStringLiteral("makeCall"));
    });
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Reaching the top opens one more older page. showOlder() then scrolls back to the row
        // that was on top, which normally moves the bar off its minimum, so pages join one at a
        // time and not all at once.
        if (value == _list->verticalScrollBar()->minimum() && _model.hasOlder()) {
            showOlder();
        }
        reportVisibleAsRead();
    });
    // New rows can change what is on screen without the scroll bar moving, for example while the
    // whole chat still fits in the view, so insertion reports too.
    connect(&_model, &QAbstractItemModel::rowsInserted, this, [this] { reportVisibleAsRead(); });

    // The handler goes with the page (see the destructor) and never waits.
    _link.setMethodHandler([this](platform::WindowMethodCall call, platform::WindowId from) {
        return onWindowCall(std::move(call), from);
    });

    // Scroll to the unread header a moment after opening, else to the newest message.
    QTimer::singleShot(150, this, [this] {
        // The row is looked up when the timer fires, not when it is set. With the page as context
        // object, the timer is dropped if the page is destroyed first.
        if (const auto row = _model.unreadRow()) {
            _list->scrollTo(_model.index(*row), QAbstractItemView::PositionAtTop);
        } else {
            _list->scrollToBottom();
        }
        reportVisibleAsRead();
    });
}

void ChatPage::showOlder() {
    // The row at the top stays where it is while the older page joins above it.
    const QModelIndex top = _list->indexAt(QPoint(1, 1));
    // The plain index read above is not updated by the insertion, so its row is still the old
    // number. If row 0 was on top and 100 rows were added, the same message is now row 100.
    const int added = _model.showOlder();
    if (added > 0 && top.isValid()) {
        _list->scrollTo(_model.index(top.row() + added), QAbstractItemView::PositionAtTop);
    }
}

void ChatPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The window sets its language once the page is made.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void ChatPage::retranslate() {
    const auto texts = _container.read(localizationsProvider);
    _title->setText(texts->chatWithName(_contact.displayName));
    _delete->setToolTip(texts->deleteChat());
    _empty->setText(texts->youHaveNoMessagesFromName(_contact.displayName));
}

// The coroutines test whether _alive has expired. That happens as the page's members are
// destroyed, and _alive is the first of them to go because it is declared last.
ChatPage::~ChatPage() {
    *_alive = false;
    // The handler holds a raw pointer to this page, so it is removed before the page is gone.
    _link.setMethodHandler({});
}

QString ChatPage::title() const {
    // The label is the only holder of the title, so callers see the new text after retranslate().
    return _title->text();
}

void ChatPage::refreshEmpty() {
    const bool empty = _model.rowCount() == 0;
    _empty->setVisible(empty);
    _list->setVisible(!empty);
}

QCoro::Task<std::optional<QString>> ChatPage::onWindowCall(platform::WindowMethodCall call,
                                                           platform::WindowId from) {
    // Anything but a chatMessageRequest with arguments from the main window is answered with null
    // and changes nothing.
    if (from != platform::mainWindowId || call.method != QLatin1String("chatMessageRequest") ||
        !call.arguments) {
        co_return std::nullopt;
    }
    ChatMessage message = chatMessageFromJson(platform::parseJson(*call.arguments));
    _model.prepend(std::move(message));
    // The first message of an empty chat arrives while the list is hidden. The list is shown
    // before it is told to scroll.
    refreshEmpty();
    _list->scrollToBottom();
    co_return std::nullopt;
}

void ChatPage::send(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    ChatKitMessage shown;
    shown.authorId = _meId;
    shown.authorFirstName = _meName;
    // The creation time is kept in milliseconds since the epoch. reportVisibleAsRead() compares
    // messages by this value.
    shown.createdAt = now.toMSecsSinceEpoch();
    shown.id = randomString();
    shown.text = text;
    shown.showStatus = true;
    // The message is shown as delivered at once, before the main window has answered.
    // sendRequest() replaces the status if the call fails, finding the message by the id made
    // above.
    shown.status = QStringLiteral("delivered");
    const SipMessage message = SipMessage::make(now, shown, MessageType::local);
    // The size is taken before the message joins, and n + 1 is what the main window should count
    // afterwards. A chat of 4 messages expects the answer 5.
    const auto n = static_cast<std::int64_t>(_model.messages().size());
    _model.prepend(message);
    refreshEmpty();
    _input->clear();
    _list->scrollToBottom();
    platform::spawn(sendRequest(platform::dumpJsonText(chatMessageToJson(message)), shown.id, n + 1),
                    _container.logger(), QStringLiteral("chatMessageRequest"));
}

QCoro::Task<void> ChatPage::sendRequest(QString json, QString id, std::int64_t expected) {
    // What is needed after the wait is copied into the coroutine first, since the page may be
    // destroyed while the call is pending. After the co_await, members are used only once alive
    // has been tested.
    const std::weak_ptr<bool> alive = _alive;
    const platform::WindowLink link = _link;
    const QString login = _contact.name.value_or(QString());
    platform::Logger* log = &_container.logger();
    std::optional<QString> reply;
    try {
        reply =
            co_await link.invokeMethod(platform::mainWindowId, QStringLiteral("chatMessageRequest"), json);
    } catch (...) {
        if (!alive.expired()) {
            platform::logFailure(*log, QStringLiteral("chatMessageRequest"), std::current_exception());
            // Neither stored nor sent for sure: the message says so instead of "delivered".
            _model.setStatus(id, QString::fromLatin1(chatStatusNotSent));
        }
        co_return;
    }
    // The window's log goes with the page.
    if (!alive.expired() && (!reply || reply->toLongLong() != expected)) {
        log->error(QStringLiteral("mseq not sync in chat with ") + login + QStringLiteral(": chat ") +
                   QString::number(expected) + QStringLiteral(", main widow ") +
                   reply.value_or(QStringLiteral("null")));
    }
}

void ChatPage::askToDelete() {
    const auto texts = _container.read(localizationsProvider);
    // The alert gets the address of these icons, so they are static and stay valid after this
    // method returns.
    static const icons::x16x16_korvel icons16;
    SimpleAlertOptions options;
    options.cancelButton = true;
    // The alert belongs to the window and not to the page, so its answer is checked against the
    // page's life before anything is started.
    options.onOk = [this, alive = std::weak_ptr<bool>(_alive)] {
        if (!alive.expired()) {
            platform::spawn(deleteChat(), _container.logger(), QStringLiteral("chatDelete"));
        }
    };
    simpleAlert(window(), AlertKit{texts.get(), &icons16, AlertStyle::of(Design::korvel)}, AlertType::info,
                texts->deleteChat(), texts->chatDeletionApprove(), std::move(options));
}

QCoro::Task<void> ChatPage::deleteChat() {
    // As in sendRequest(), everything used after the wait is taken from the page beforehand.
    const std::weak_ptr<bool> alive = _alive;
    const platform::WindowLink link = _link;
    platform::Logger* log = &_container.logger();
    try {
        (void)co_await link.invokeMethod(platform::mainWindowId, QStringLiteral("chatDelete"), _chatId);
    } catch (...) {
        if (!alive.expired()) {
            platform::logFailure(*log, QStringLiteral("chatDelete"), std::current_exception());
        }
        co_return;
    }
    if (!alive.expired()) {
        // The history is emptied only after the main window has accepted the deletion. A failed
        // call leaves the messages on screen.
        _model.clear();
        refreshEmpty();
    }
}

void ChatPage::reportVisibleAsRead() {
    // A hidden list shows the user nothing, so nothing counts as read.
    if (!_list->isVisible() || _model.rowCount() == 0) {
        return;
    }
    // The newest message on screen; at the far end that is the newest of all.
    const QModelIndex bottom = _list->indexAt(QPoint(10, _list->viewport()->height() - 2));
    // When the messages do not fill the view, the point near its bottom hits no row, and the
    // newest row is taken instead.
    const int row = bottom.isValid() ? bottom.row() : _model.rowCount() - 1;
    const ChatKitMessage& shown = chatMessageFields(_model.atRow(row)).messageForUI;
    // Only progress is reported. After a message created at 5000, another at 5000 or earlier is
    // skipped and one at 5001 goes out. With nothing reported yet, the check below lets any
    // message through, even one without a time.
    const std::int64_t reportedAt = _lastReported ? _lastReported->createdAt.value_or(0) : -1;
    if (shown.createdAt.value_or(0) <= reportedAt && _lastReported) {
        return;
    }
    // The message is remembered before the call is made and whether or not it succeeds, so the
    // many scroll signals for the same position lead to one call.
    _lastReported = shown;
    platform::spawn(tellMainWindow(_link, QStringLiteral("chatMessageUpdateLastReadMessage"), shown.id,
                                   _alive, &_container.logger()),
                    _container.logger(), QStringLiteral("chatMessageUpdateLastReadMessage"));
}

} // namespace talvano
