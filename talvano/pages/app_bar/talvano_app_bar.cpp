/*
 * Paints the bar in a colour derived from the presence text and shows the do-not-disturb block
 * when presence and role allow it. Presence arrives from one provider by two routes: a listener
 * that decides whether to start the colour sweep, and a watch that shows or hides the block.
 * During a sweep the old colour stays as the background while paintEvent lays the new one over it.
 * The switch writes only to the providers and leaves the colour to the presence route.
 */
#include "talvano/pages/app_bar/talvano_app_bar.h"

#include "talvano/components/animations.h"
#include "talvano/pages/app_bar/dnd_switch.h"
#include "talvano/pages/app_bar/from_bar_alerting_color_provider.h"
#include "talvano/pages/app_bar/glyph_button.h"
#include "talvano/pages/app_bar/info_bar.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/user_provider.h"
#include "talvano/styles/palette.h"
#include "talvano/utils/status_color.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace talvano {

namespace {

// A missing presence stays an empty optional, so it does not compare equal to a presence whose
// text is empty.
std::optional<QString> presenceOf(const AppState& state) {
    return state.appPresence ? std::optional<QString>(state.appPresence->statusText) : std::nullopt;
}

} // namespace

TalvanoAppBar::TalvanoAppBar(platform::ProviderContainer& container, Navigate navigate, QWidget* parent)
    : QWidget(parent), _container(container), _navigate(std::move(navigate)),
      _texts(container.read(localizationsProvider)), _design(homeDesign(container)), _watch(this, container) {
    setFixedHeight(barHeight);
    _barColor = getStatusColor(presenceText());
    _alertingColor = palette::primary.colorFor(_design);
    _isSwitched = container.read(doNotDisturbProvider);

    // The sweep runs as a fraction from 0 to 1; paintEvent turns it into pixels.
    _changeColorAnimationController.setStartValue(0.0);
    _changeColorAnimationController.setEndValue(1.0);
    _changeColorAnimationController.setDuration(static_cast<int>(sweepDuration.count()));
    connect(&_changeColorAnimationController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) {
                _changeColorAnimation = v.toDouble();
                update();
            });
    connect(
        &_changeColorAnimationController, &QAbstractAnimation::stateChanged, this,
        [this](QAbstractAnimation::State now, QAbstractAnimation::State) { animationStatusListener(now); });

    _alertingAnimationController.setStartValue(palette::primary.colorFor(_design));
    _alertingAnimationController.setEndValue(palette::alert.colorFor(_design));
    _alertingAnimationController.setDuration(static_cast<int>(alertingDuration.count()));
    connect(&_alertingAnimationController, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _alertingColor = v.value<QColor>();
        _container.notifier(fromBarAlertingColorProvider).setState(_alertingColor);
        update();
    });

    _infoBar = new InfoBar(container, this);
    _dnd = new DndBlock(palette::alert.colorFor(_design), palette::grey.colorFor(_design), this);
    // QAbstractButton emits clicked for a user's press but not for setChecked, so restoring the
    // stored state does not run switched() and send a presence.
    _dnd->switchButton().setChecked(_isSwitched);
    connect(&_dnd->switchButton(), &QAbstractButton::clicked, this, [this](bool on) { switched(on); });
    _settings = new GlyphButton(Glyph::menu, Qt::white, 48, this);
    connect(_settings, &QAbstractButton::clicked, this, [this] {
        // An empty Navigate is accepted: the press then does nothing, whereas calling it would
        // throw std::bad_function_call.
        if (_navigate) {
            _navigate(QStringLiteral("/settings"));
        }
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 4, 0);
    layout->setSpacing(4);
    // Only the info bar has a stretch factor, so it takes the room that a hidden do-not-disturb
    // block gives up.
    layout->addWidget(_infoBar, 1);
    layout->addWidget(_dnd);
    layout->addWidget(_settings, 0, Qt::AlignVCenter);
    retranslate();

    // The callbacks from here on use _dnd and the animations, so they are registered after those
    // are set up.
    _presence = container.listen(appStateControllerProvider, presenceOf,
                                 [this](const std::optional<QString>& before,
                                        const std::optional<QString>& now) { presenceChanged(before, now); });
    _watch.watch(
        userProvider, [](const AppUser& user) { return user.isOperator; },
        [this](bool isOperator) {
            _isOperator = isOperator;
            showDnd();
        });
    _watch.watch(appStateControllerProvider, presenceOf,
                 [this](const std::optional<QString>&) { showDnd(); });
}

TalvanoAppBar::~TalvanoAppBar() {
    // Ends the subscription while the whole bar still exists, because its callback captures this.
    _presence = {};
}

DndBlock* TalvanoAppBar::dndBlock() const {
    // Visibility is asked relative to the bar, so the answer follows showDnd() even while the
    // bar's window is hidden.
    return _dnd->isVisibleTo(const_cast<TalvanoAppBar*>(this)) ? _dnd : nullptr;
}

std::optional<QString> TalvanoAppBar::presenceText() const {
    return presenceOf(_container.read(appStateControllerProvider));
}

void TalvanoAppBar::presenceChanged(const std::optional<QString>& before, const std::optional<QString>& now) {
    if (before == now) {
        return;
    }
    // An empty optional is unequal to every string, so losing the presence takes this branch too.
    if (now != QStringLiteral("op_alerting")) {
        _alertingAnimationController.stop();
        _alertingAnimationController.setCurrentTime(0);
        alerting = false;
    }
    const QString lower = now ? now->toLower() : QString();
    // Lower-casing lets "Online" and "online" both start a sweep. Other texts start none.
    if (lower == QLatin1String("online") || lower == QLatin1String("op_away") ||
        lower == QLatin1String("busy")) {
        // If a sweep is running, stop() calls animationStatusListener through stateChanged before
        // the next line runs.
        _changeColorAnimationController.stop();
        _changeColorAnimation = 0;
        const auto duration = animationDuration(sweepDuration);
        // With a zero duration the controller is not started, so the end of the sweep is reported
        // by hand and the bar takes its new colour at once.
        if (duration.count() == 0) {
            animationStatusListener(QAbstractAnimation::Stopped);
        } else {
            _changeColorAnimationController.setDuration(static_cast<int>(duration.count()));
            _changeColorAnimationController.start();
        }
    }
    update();
}

// Stopped comes from a sweep reaching its end, from stop() on a running one, or from the direct
// call in presenceChanged. The Running report from start() is ignored.
void TalvanoAppBar::animationStatusListener(QAbstractAnimation::State status) {
    if (status != QAbstractAnimation::Stopped) {
        return;
    }
    // The sweep has covered the bar: it becomes the bar's colour and starts again from 0.
    _barColor = getStatusColor(presenceText());
    _changeColorAnimation = 0;
    update();
}

void TalvanoAppBar::showDnd() {
    const auto presence = presenceText();
    // Both conditions are tested on each call, since either watch may have triggered it. A missing
    // presence matches neither text and hides the block.
    _dnd->setVisible(!_isOperator &&
                     (presence == QStringLiteral("Online") || presence == QStringLiteral("busy")));
}

void TalvanoAppBar::switched(bool on) {
    _isSwitched = on;
    _container.notifier(doNotDisturbProvider).setState(on);
    _container.notifier(appStateControllerProvider)
        .updatePresence(on ? preloadedStatuses()[2] : preloadedStatuses()[0]);
}

void TalvanoAppBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), alerting ? _alertingColor : _barColor);
    // At a fraction of 0.4 the sweep size passed is 0.4 * 425 = 170. At rest the fraction is 0,
    // which leaves the background colour.
    ColorChangeAnimationPainter{getStatusColor(presenceText()), _changeColorAnimation * sweepWidth, barHeight,
                                0, static_cast<double>(width())}
        .paint(painter);
}

void TalvanoAppBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void TalvanoAppBar::retranslate() {
    _settings->setToolTip(_texts->homeOpenSideMenu());
}

} // namespace talvano
