#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/windows/window_hub.h"
#include "talvano/models/chat_state.h"
#include "talvano/models/contact.h"
#include "talvano/pages/chat/chat_message_list.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace talvano {

// The page of a chat window: the history, an input line, a call button and a delete button.
// It stores and sends nothing itself: every change goes to the main window (window 0), which
// pushes each new message of the chat back.
class ChatPage final : public QWidget {
    Q_OBJECT
public:
    ChatPage(platform::ProviderContainer& container, const ChatState& chat, Contact contact,
             platform::WindowLink link, QWidget* parent = nullptr);
    ~ChatPage() override;

    const std::deque<ChatMessage>& messages() const { return _model.messages(); }
    QString title() const;
    QListView* list() const { return _list; }
    QLineEdit* input() const { return _input; }
    QPushButton* sendButton() const { return _send; }
    QToolButton* callButton() const { return _call; }
    QToolButton* deleteButton() const { return _delete; }
    QLabel* emptyLabel() const { return _empty; }
    std::optional<int> unreadHeaderRow() const { return _model.unreadRow(); }

    // The kit's send action with the typed text.
    void send(const QString& text);
    void askToDelete();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QCoro::Task<void> sendRequest(QString json, QString id, std::int64_t expected);
    QCoro::Task<void> deleteChat();
    QCoro::Task<std::optional<QString>> onWindowCall(platform::WindowMethodCall call,
                                                     platform::WindowId from);
    void reportVisibleAsRead();
    void showOlder();
    void refreshEmpty();

    platform::ProviderContainer& _container;
    QString _chatId;
    Contact _contact;
    platform::WindowLink _link;
    QString _meId;
    QString _meName;
    ChatMessageModel _model;
    std::optional<QString> _lastReadId;
    std::optional<ChatKitMessage> _lastReported;
    QLabel* _title = nullptr;
    QToolButton* _call = nullptr;
    QToolButton* _delete = nullptr;
    QListView* _list = nullptr;
    QLabel* _empty = nullptr;
    QLineEdit* _input = nullptr;
    QPushButton* _send = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace talvano
