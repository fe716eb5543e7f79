/*
 * Builds the scrolling page of general preferences, the read-only SIP account fields and the log
 * level. Most rows pair a setting with a small function that writes the new value back through the
 * shared Settings object, so there is no save step. The log level takes a longer path: the slider
 * goes through onChanged to the settings, an observer there renews the description, and a callback
 * then scrolls the page to its end. The account fields are read once while the page is built,
 * whereas the notifications switch follows its provider.
 */
#include "talvano/pages/settings/common_settings.h"

#include "talvano/l10n/talvano_localizations.h"
#include "talvano/pages/settings/setting_rows.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/notification_center_notifier.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/user_provider.h"

#include "platform/router/router.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace talvano {

namespace {

QString levelDescription(const TalvanoLocalizations& texts, int level) {
    switch (level) {
    case 1:
        return texts.loggingLevel1();
    case 2:
        return texts.loggingLevel2();
    case 3:
        return texts.loggingLevel3();
    case 4:
        return texts.loggingLevel4();
    case 5:
        return texts.loggingLevel5();
    // Level 0 and any stored value outside 1 to 5 share this text, so the description is never
    // left without a case.
    default:
        return texts.loggingLevel0();
    }
}

// Makes a label above a field that can be selected and copied but not edited. The value is a
// snapshot; nothing updates it after the row is built.
QWidget* readOnlyField(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new QLabel(label, row));
    auto* field = new QLineEdit(value, row);
    field->setReadOnly(true);
    field->setObjectName(QStringLiteral("readOnlySetting"));
    column->addWidget(field);
    return row;
}

// The typed digits as a number; the rows accept digits only, so this never fails for them.
int number(const QString& text) {
    // toInt gives 0 for text it cannot convert, an empty string included.
    return text.toInt();
}

} // namespace

// _currentValue is read through _settings, which works because _settings is declared, and so
// initialised, before it.
LogLevelSelector::LogLevelSelector(platform::ProviderContainer& container, std::function<void()> changed,
                                   QWidget* parent)
    : QWidget(parent), _settings(container.read(settingsProvider)), _changed(std::move(changed)),
      _slider(new QSlider(Qt::Horizontal, this)), _currentValue(_settings->logLevel()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _slider->setObjectName(QStringLiteral("logLevelSlider"));
    _slider->setRange(0, 5);
    _slider->setSingleStep(1);
    _slider->setPageStep(1);
    _slider->setTickPosition(QSlider::TicksBelow);
    _slider->setTickInterval(1);
    // A stored level outside the range is only shown at the nearest end: 9 puts the thumb at 5 and
    // -2 at 0. The stored value and _currentValue stay as they were.
    _slider->setValue(std::clamp(_currentValue, 0, 5));
    column->addWidget(_slider);
    auto* labels = new QGridLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    for (int level = 0; level <= 5; ++level) {
        auto* label = new QLabel(QString::number(level), this);
        // The outer labels lean to the edges so that 0 and 5 stand near the ends of the slider
        // rather than in the middle of their cells.
        label->setAlignment(level == 0 ? Qt::AlignLeft : level == 5 ? Qt::AlignRight : Qt::AlignHCenter);
        labels->addWidget(label, 0, level);
    }
    column->addLayout(labels);
    // Connected after setValue, so placing the thumb for the first time writes nothing and does
    // not run the callback.
    connect(_slider, &QSlider::valueChanged, this, [this](int value) { onChanged(value); });
}

// Stores the level and brings the slider and the callback in line with it. The slider itself
// delivers whole numbers from 0 to 5; a fraction passed by another caller is cut towards zero, so
// 3.9 becomes 3.
void LogLevelSelector::onChanged(double value) {
    const int level = static_cast<int>(std::trunc(value));
    // Must be read before the write below, or the comparison at the end would find no change.
    const int before = _settings->logLevel();
    _settings->setLogLevel(level);
    _currentValue = level;
    // A move of the slider already has this value. After a direct call the thumb must follow, and
    // the blocker keeps its valueChanged signal from entering this method again.
    if (_slider->value() != level) {
        const QSignalBlocker quiet(_slider);
        _slider->setValue(level);
    }
    // Compared with the stored level, not with _currentValue, so writing the same level again does
    // not scroll the page. The callback may be empty.
    if (level != before && _changed) {
        _changed();
    }
}

CommonSettings::CommonSettings(platform::ProviderContainer& container, platform::Router& router,
                               QWidget* parent)
    : QWidget(parent), _container(container), _settings(container.read(settingsProvider)),
      _scroll(new QScrollArea(this)), _watch(this, container) {
    const auto texts = container.read(localizationsProvider);
    // The writers below capture this shared pointer by value, so they keep the settings alive
    // themselves and need no pointer to the page.
    auto settings = _settings;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll->setObjectName(QStringLiteral("commonSettingsScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(_scroll);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("commonSettingsBody"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(16, 12, 16, 16);
    rows->setSpacing(12);
    // Puts a row in the layout and in _rows together, so rows() keeps the order on screen. It
    // captures locals by reference and is valid only inside this constructor.
    auto add = [&](QWidget* row) {
        rows->addWidget(row);
        _rows.push_back(row);
    };

    // 1: the language; the page is made anew at its own address, in the new language.
    platform::Router* routerPtr = &router;
    add(new DropdownSetting(
        container, &setting::lang, texts->appSettingsLanguage(),
        {{texts->appSettingsLanguageEnglish(), QStringLiteral("en")},
         {texts->appSettingsLanguageRussian(), QStringLiteral("ru")}},
        [settings, routerPtr](const QVariant& value) {
            // Written before the replace is queued, so the new page is built when the language is
            // already stored.
            settings->setLang(value.toString());
            // Later: the replace deletes this page and the dropdown whose signal runs now.
            QTimer::singleShot(0, routerPtr,
                               [routerPtr] { routerPtr->replace(QStringLiteral("/settings/common")); });
        },
        body));
    add(new RecordsPathChooser(container, body));
    add(new BooleanSetting(
        container, setting::autoRecord, texts->appSettingsAutoRec(),
        [settings](bool v) { settings->setAutoRecord(v); }, body));
    add(new BooleanSetting(
        container, setting::autoLogin, texts->autoRegistration(),
        [settings](bool v) { settings->setAutoLogin(v); }, body));
    // The wrapper, not the switch, is what the watch below shows and hides, and it is also the
    // entry in _rows. The row count and the positions of later rows therefore do not depend on the
    // notification centre.
    _notificationsPlace = new QWidget(body);
    _notificationsPlace->setObjectName(QStringLiteral("systemNotificationsPlace"));
    auto* place = new QVBoxLayout(_notificationsPlace);
    place->setContentsMargins(0, 0, 0, 0);
    _notificationsSwitch = new BooleanSetting(
        container, setting::systemNotifications, texts->enableSystemNotifications(),
        [settings](bool v) { settings->setSystemNotifications(v); }, _notificationsPlace);
    place->addWidget(_notificationsSwitch);
    add(_notificationsPlace);
    _watch.watch(notificationCenterControllerProvider, [this](const NotificationCenter& centre) {
        // Only an active or paused centre offers the switch; in any other state the place is
        // hidden, while the stored preference is left alone.
        const bool offered = centre.state == NotificationCenterState::active ||
                             centre.state == NotificationCenterState::paused;
        // The place stays one of the rows; empty, it takes no room.
        _notificationsPlace->setVisible(offered);
    });
    add(new TextSetting(
        container, texts->appSettingsAwaySec(), texts->secs(), 5, setting::awaySecs,
        [settings](const QString& text) { settings->setAwaySecs(number(text)); }, body));
    // The second half of each pair is the stored number of seconds. Since 0 already means
    // answering at once, no automatic answer is stored as -1.
    add(new DropdownSetting(
        container, &setting::autoAnswerSecs, texts->appSettingsAutoAnswer(),
        {{texts->appSettingsAutoAnswerNone(), -1},
         {texts->appSettingsAutoAnswerImm(), 0},
         {texts->appSettingsAutoAnswer5(), 5},
         {texts->appSettingsAutoAnswer15(), 15}},
        [settings](const QVariant& v) { settings->setAutoAnswerSecs(v.toInt()); }, body));
    add(new TextSetting(
        container, texts->appSettingsAftercallTimeAfterOutgoingCalls(), texts->secs(), 5,
        setting::afterCallTimeAfterOutgoing,
        [settings](const QString& text) { settings->setAfterCallTimeAfterOutgoing(number(text)); }, body));
    auto* heading = new QLabel(texts->appSettingsSipSettings(), body);
    heading->setObjectName(QStringLiteral("sipSettingsHeading"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px; margin-top: 15px;"));
    add(heading);
    // Read rather than watched: the four fields below show the account and domain as they are when
    // the page is made.
    const AppUser user = container.read(userProvider);
    const QString domain = container.read(domainProvider).domainName;
    add(readOnlyField(texts->appSettingsSipProxy(), domain, body));
    add(readOnlyField(texts->appSettingsDisplayName(), user.userDisplayName, body));
    add(readOnlyField(texts->appSettingsRegisterName(), user.userName + QStringLiteral("@") + domain, body));
    add(readOnlyField(texts->appSettingsAuthName(), user.userName, body));
    // The labels are fixed protocol names, so the same text serves as caption and stored value.
    add(new DropdownSetting(
        container, &setting::transport, texts->appSettingsTransport(),
        {{QStringLiteral("UDP"), QStringLiteral("UDP")}, {QStringLiteral("TCP"), QStringLiteral("TCP")}},
        [settings](const QVariant& v) { settings->setTransport(v.toString()); }, body));
    add(new TextSetting(
        container, texts->appSettingsRegExpires(), texts->secs(), 3, setting::regExpiresSec,
        [settings](const QString& text) { settings->setRegExpiresSec(number(text)); }, body));
    add(new BooleanSetting(
        container, setting::presence, texts->appSettingsPresence(),
        [settings](bool v) { settings->setPresence(v); }, body));
    add(new DropdownSetting(
        container, &setting::keepAliveType, texts->udpNatKeepaliveType(),
        {{texts->UDP(), QStringLiteral("udp")}, {texts->sipOptions(), QStringLiteral("sip_options")}},
        [settings](const QVariant& v) { settings->setKeepAliveType(v.toString()); }, body));
    add(new TextSetting(
        container, texts->kaKeepAliveInterval(), texts->secs(), 3, setting::keepAliveInterval,
        [settings](const QString& text) { settings->setKeepAliveInterval(number(text)); }, body));
    add(new QLabel(texts->appSettingsLogLevel(), body));
    // The callback holds the scroll area instead of the page, and the timer uses it as context, so
    // a pending scroll is cancelled if the area is destroyed.
    QScrollArea* scroll = _scroll;
    _logLevel = new LogLevelSelector(
        container,
        [scroll] {
            // After the next frame, when the new description has its height.
            QTimer::singleShot(0, scroll, [scroll] {
                // The body must be resized before the maximum is read, because the scroll range is
                // the body's height less the viewport's. With a viewport of 400, a body growing
                // from 900 to 930 moves the end from 500 to 530; the old maximum would leave the
                // last lines out of view.
                scroll->widget()->adjustSize();
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            });
        },
        body);
    add(_logLevel);
    // The description comes after the slider as the last row, so a longer text lengthens the page
    // at its end, which is where the callback scrolls.
    auto* block = new QWidget(body);
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(texts->loggingHeader(), block);
    header->setAlignment(Qt::AlignHCenter);
    header->setStyleSheet(QStringLiteral("font-weight: bold;"));
    blockLayout->addWidget(header);
    _description = new QLabel(block);
    _description->setObjectName(QStringLiteral("logLevelDescription"));
    _description->setAlignment(Qt::AlignHCenter);
    _description->setWordWrap(true);
    // Sets the first text; the observer below takes care of later changes.
    _description->setText(levelDescription(*texts, _settings->logLevel()));
    blockLayout->addWidget(_description);
    add(block);
    rows->addStretch(1);
    // Follows the stored level, so a change made elsewhere also renews the text. The captured
    // texts keep the language the page was built in, which suffices because choosing a language
    // here replaces the page. The subscription is held in a member for as long as the page lives.
    _levelChanges = _settings->observe(setting::logLevel, [this, texts] {
        _description->setText(levelDescription(*texts, _settings->logLevel()));
    });
    // Done last: a scroll area needs the widget's layout to be set before setWidget, which also
    // takes ownership of the body.
    _scroll->setWidget(body);
}

} // namespace talvano
