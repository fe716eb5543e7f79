#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/pages/call_buttons/action_type.h"

#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <optional>

class QMenu;
class QLabel;

namespace talvano {

class AlertDialog;
class WaitingCard;

// The call screen's body for one call or conference: the call view with the screen's
// header, information column, control buttons and the transfer, DTMF and desktop-sharing
// steps; it raises the alert when the call's video re-invite fails.
class DetailedCallControlBody : public QWidget {
    Q_OBJECT
public:
    DetailedCallControlBody(platform::ProviderContainer& container, QString id, QWidget* parent = nullptr);
    ~DetailedCallControlBody() override;

    const QString& id() const { return _id; }
    // The same body shows another call or conference.
    void setId(const QString& id);
    bool isConference() const { return _isConference; }
    const QString& transferNumber() const { return _transferNumber; }
    QWidget* callView() const { return _view; }
    QString headerTitle() const;
    // The settings menu's extra menus; the resolution menu holds its choices.
    QMenu* settingsMenu() const { return _settings; }
    QToolButton* settingsButton() const { return _settingsButton; }
    QStringList resolutionChoices() const { return _resolutions; }
    // The attended-transfer button's target, once pressed: call id and number.
    std::optional<std::pair<QString, QString>> attendedTransfer() const { return _attended; }
    // How many watches the body itself holds; for tests.
    std::size_t watchCount() const { return _watch.size(); }

    // The screen's handler of a control-button action.
    void onAction(ActionType action);

private:
    void rebind();
    void buildView();
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeInformationColumn(QWidget* parent, const QString& callId);
    void rebuildSettingsMenu();
    void fillSettingsMenu();
    void updateSettingsButton();
    void shareDesktop();

    platform::ProviderContainer& _container;
    QString _id;
    bool _isConference = false;
    QString _transferNumber;
    std::optional<std::pair<QString, QString>> _attended;
    platform::Subscription _errors;
    QPointer<QWidget> _view;
    QPointer<QLabel> _title;
    QMenu* _settings;
    QPointer<QToolButton> _settingsButton;
    QStringList _resolutions;
    platform::ViewWatch _watch{this, _container};
};

// The call screen of the details pane: the current conference, else the earliest active
// call, else a card waiting for participants.
class DetailedCallControl : public QWidget {
    Q_OBJECT
public:
    explicit DetailedCallControl(platform::ProviderContainer& container, QWidget* parent = nullptr);

    // The body while there is a call; none while the waiting card shows.
    DetailedCallControlBody* body() const { return _body; }
    QWidget* waitingCard() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showId(const std::optional<QString>& id);
    void placeWaitingCard();

    platform::ProviderContainer& _container;
    QPointer<DetailedCallControlBody> _body;
    WaitingCard* _waiting;
    platform::ViewWatch _watch{this, _container};
};

} // namespace talvano
