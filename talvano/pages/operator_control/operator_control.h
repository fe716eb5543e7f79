#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/components/looping_fade.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/state/app_presence.h"
#include "talvano/state/webview/operator_card_failure.h"
#include "talvano/styles/design.h"

#include <QLabel>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace talvano {

class OperatorControlButton;
class OperatorIcon;

// The ACD operator's panel on the home screen: the operator's picture and the time in the
// current presence on the left, the operator's state and the buttons that change it on the
// right. It makes the operator card page, whose readiness it waits for before the operator
// can declare himself ready, and fades that button while it waits for him.
class OperatorControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelHeight = 100;
    static constexpr int iconColumnWidth = 60;
    static constexpr std::chrono::milliseconds fadeDuration{1000};
    static constexpr double fadeLow = 0.7;
    static constexpr double fadeHigh = 1.0;

    // What the panel offers for the own presence.
    enum class Row { onBreak, awaitingCall, awaitingOperator, away, afterCall };
    // The own "busy" after sign-in counts as "op_away": the operator is not ready yet. Once
    // ready, "busy" (the away timer's) gets the default row.
    static Row rowFor(const std::optional<QString>& presence, bool readyForCalls);

    explicit OperatorControl(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ~OperatorControl() override;

    // Publishes `presence` with its text replaced by `state`; nothing without a presence.
    void changeState(const std::optional<AppPresence>& presence, const QString& state);

    Row row() const { return _row; }
    OperatorIcon& icon() { return *_icon; }
    QLabel& time() { return _time; }
    QLabel& status() { return _status; }
    // The row's buttons, top to bottom.
    const std::vector<OperatorControlButton*>& buttons() const { return _buttons; }
    // The "ready" button while the panel waits for the operator, else null.
    OperatorControlButton* readyButton() const { return _readyButton; }
    // Why the operator card cannot be shown, while the panel waits for the operator.
    QLabel& cardNote() { return _cardNote; }
    double opacity() const { return _opacity; }
    bool isAnimating() const { return _animating; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Shown {
        std::optional<QString> presence;
        bool readyForCalls = false;

        bool operator==(const Shown&) const = default;
    };

    void showRow(const Shown& shown);
    void showCardReady();
    QString cardFailureText() const;
    OperatorControlButton* addButton(const QString& text, QColor background, QColor foreground,
                                     std::optional<QColor> border, int radius, int elevation,
                                     std::optional<QSize> size);
    void press(const QString& state);
    void pressReady();
    void startAnimation();
    void stopAnimation();
    void setOpacity(double opacity);

    platform::ProviderContainer& _container;
    std::shared_ptr<const TalvanoLocalizations> _texts;
    Design _design;
    OperatorIcon* _icon = nullptr;
    QLabel _time;
    QLabel _status;
    QWidget _buttonArea;
    std::vector<OperatorControlButton*> _buttons;
    OperatorControlButton* _readyButton = nullptr;
    Row _row = Row::awaitingCall;
    Shown _shown;
    bool _cardReady = false;
    // Set when the card cannot be shown: the operator may then get ready without it.
    std::optional<OperatorCardFailure> _cardFailure;
    QLabel _cardNote;
    double _opacity = fadeLow;
    LoopingFade _animation;
    bool _animating = false;
    platform::Subscription _cardReadyListen;
    platform::Subscription _presenceListen;
    platform::ViewWatch _watch;
};

} // namespace talvano
