#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "parlokit/models/call.h"
#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/icons/icon_storage.h"
#include "talvano/state/call_details.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace talvano {

// The right-hand side of an active-call row: state icons, the talk time (or the bouncing
// dots until the call talks), answer while it rings in, and hang-up.
class TileActions : public QWidget {
    Q_OBJECT
public:
    TileActions(platform::ProviderContainer& container, const parlokit::Call& call,
                QWidget* parent = nullptr);

    void setCall(const parlokit::Call& call);
    QToolButton* answerButton() const { return _answer; }
    QToolButton* hangupButton() const { return _hangup; }
    // The talk time, or "" while the dots show.
    QString talkTime() const;
    bool showsSpinner() const;
    // The asset paths of the state icons, left to right.
    QStringList stateIcons() const;

private:
    platform::ProviderContainer& _container;
    parlokit::Call _call;
    QWidget* _icons;
    QWidget* _slot;
    QToolButton* _answer;
    QToolButton* _hangup;
};

// One active call: its contact and number, a blinking dot while it records, the actions
// and a coloured strip; the background tells the state.
class ActiveCallTile : public QWidget {
    Q_OBJECT
public:
    ActiveCallTile(platform::ProviderContainer& container, QString callId, QWidget* parent = nullptr);

    const QString& callId() const { return _callId; }
    QString name() const;
    QString nameTooltip() const;
    QColor background() const { return _background; }
    QColor strip() const { return _strip; }
    bool showsRecordingDot() const;
    QColor recordingDotColor() const;
    TileActions* actions() const { return _actions; }
    // The picture of the contact's kind; none while the kind has none.
    QWidget* contactKind() const { return _kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showCall(const parlokit::Call& call);
    void showDetails(const CallDetails& details);

    platform::ProviderContainer& _container;
    QString _callId;
    QColor _background;
    QColor _strip;
    QWidget* _kind = nullptr;
    QLabel* _name;
    QLabel* _dot;
    TileActions* _actions;
    QTimer _blink;
    bool _blinkOn = false;
    platform::ViewWatch _watch{this, _container};
};

} // namespace talvano
