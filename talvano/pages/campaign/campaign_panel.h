#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/state/campaign/campaign_state.h"
#include "talvano/styles/design.h"

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace talvano {

class CampaignNotifier;

// The home screen's band for the running campaign: a blinking circle with the campaign's
// icon, the campaign's name, the state's description and a display of the state.
class CampaignPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int bandHeight = 100;
    static constexpr int blinkMs = 500;
    static constexpr int displayHeight = 50;

    CampaignPanel(platform::ProviderContainer& container, Campaign campaign, QWidget* parent = nullptr);

    const Campaign& campaign() const { return _campaign; }
    // The colour the circle blinks to next from; the painted one follows it over blinkMs.
    QColor circleColor() const { return _circleColor; }
    bool isBlinking() const { return _blink.isActive(); }
    QString nameText() const { return _name->text(); }
    QString descriptionText() const { return _description->text(); }
    // The display of the current state (a spinner, a button or the ready icon).
    QWidget* stateDisplay() const { return _display; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const CampaignState& state);
    void refreshTexts();
    QWidget* makeDisplay(const CampaignState& state);
    void placeDisplay();
    void tick();

    platform::ProviderContainer& _container;
    Campaign _campaign;
    CampaignNotifier& _notifier;
    Design _design;
    QColor _primary;
    QColor _circleColor;
    QColor _shownColor;
    QTimer _blink;
    QVariantAnimation _colorAnimation;
    QVariantAnimation _entrance;
    bool _entered = false;
    qreal _entranceProgress = 0.0;
    QLabel* _name = nullptr;
    QLabel* _description = nullptr;
    QWidget* _displayBox = nullptr;
    QPointer<QWidget> _display;
    std::optional<CampaignState::Kind> _shownKind;
    platform::ViewWatch _watch{this, _container};
};

} // namespace talvano
