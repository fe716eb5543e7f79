/*
 * Builds the row that plays one call record: the buttons, the seek bar and the player whose
 * signals keep both up to date. The record id becomes a request id, and its bytes come from the
 * shared RecordCache or from a fetch that fills it. A fetch does not belong to the view that
 * started it: its end is announced by the cache, and views waiting for that id take the bytes from
 * there. Once a view has a source, later announcements leave it alone.
 */
#include "talvano/pages/history/player_controls.h"

#include "platform/async/spawn.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/history/record_cache.h"
#include "talvano/pages/history/seek_bar.h"
#include "talvano/pages/history/slider_dialog.h"
#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QStyle>

#include <cmath>

namespace talvano {

// The value is a factory and not a player, so each view calls it and owns the player it gets.
const platform::StateProvider<AudioPlayerFactory> audioPlayerFactoryProvider{
    "audioPlayerFactoryProvider", [](platform::Ref&) { return AudioPlayerFactory(makeMediaAudioPlayer); }};

// The result is both the cache key and the id sent to the server, so spellings of one number are
// brought together: " 0042 " gives "42" and "3.50" gives "3.5". "-1", "-1.0" and "1e3" give none.
std::optional<QString> recordRequestId(const std::optional<QString>& recordId) {
    if (!recordId) {
        return std::nullopt;
    }
    const QString text = recordId->trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok) {
        return whole == -1 ? std::nullopt : std::optional<QString>(QString::number(whole));
    }
    // Only plain decimal notation: no exponent, no "inf" or "nan".
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    // Integers too large for qlonglong also come this way and are then handled as doubles.
    if (!decimal.match(text).hasMatch()) {
        return std::nullopt;
    }
    const double number = text.toDouble(&ok);
    if (!ok || number == -1.0) {
        return std::nullopt;
    }
    // Seventeen significant digits are enough to restore any double exactly, at the price of
    // longer text: "0.1" becomes "0.10000000000000001".
    return QString::number(number, 'g', 17);
}

// ---- ControlButtons

ControlButtons::ControlButtons(platform::ProviderContainer& container, AudioPlayer& player, QWidget* parent)
    : QWidget(parent), _container(container), _player(player) {
    const CallViewKit kit = callViewKit(container);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto button = [this](const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    _playback = button("recordPlayback");
    _playback->setIconSize(QSize(24, 24));
    _speed = button("recordSpeed");
    QFont speedFont = _speed->font();
    speedFont.setPointSizeF(11);
    _speed->setFont(speedFont);
    _volume = button("recordVolume");
    _volume->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    _volume->setIconSize(QSize(22, 22));
    row->addWidget(_playback);
    row->addWidget(_speed);
    row->addWidget(_volume);

    // Acts on the icon shown, so a click does what the button promises. Reload only seeks to 0:
    // the player still counts as playing at the end of the media, and QtMediaPlayback::seek then
    // starts it again.
    connect(_playback, &QToolButton::clicked, this, [this] {
        switch (_icon) {
        case PlaybackIcon::play:
            _player.play();
            break;
        case PlaybackIcon::reload:
            _player.seek(0);
            break;
        case PlaybackIcon::pause:
            _player.pause();
            break;
        }
    });
    // Copied into the click handlers, as kit ends with the constructor.
    const auto texts = kit.texts;
    // The setter and the subscription hold the player, which must outlive the dialog's use of
    // them. Until the player has reported a speed the dialog starts from 1.0, in line with the
    // "1x" label.
    connect(_speed, &QToolButton::clicked, this, [this, texts] {
        AudioPlayer* player = &_player;
        _dialog = showSliderDialog(
            this, 1.5, 0.5, [player](double v) { player->setSpeed(v); },
            [player](QObject* context, std::function<void(double)> onValue) {
                return connect(player, &AudioPlayer::speedChanged, context, onValue);
            },
            texts->historyEntryAudioRecSpeed(), _player.speed().value_or(1.0));
    });
    connect(_volume, &QToolButton::clicked, this, [this, texts] {
        AudioPlayer* player = &_player;
        _dialog = showSliderDialog(
            this, 1.0, 0.0, [player](double v) { player->setVolume(v); },
            [player](QObject* context, std::function<void(double)> onValue) {
                return connect(player, &AudioPlayer::volumeChanged, context, onValue);
            },
            texts->historyEntryAudioRecVolume(), _player.volume());
    });
    connect(&_player, &AudioPlayer::playbackChanged, this, &ControlButtons::follow);
    connect(&_player, &AudioPlayer::speedChanged, this, &ControlButtons::follow);
    // Sets the first icon and speed text, before any signal has come.
    follow();
}

SliderDialog* ControlButtons::openDialog() const {
    // The QPointer turns null when the dialog is deleted, and the cast passes that null on.
    return qobject_cast<SliderDialog*>(_dialog.data());
}

// Works out the button from the player's state on every signal. Not playing shows play, even at
// the end of the record; playing shows pause, or reload once the media has completed.
void ControlButtons::follow() {
    const CallViewKit kit = callViewKit(_container);
    const bool completed = _player.processingState() == AudioPlayer::ProcessingState::completed;
    const PlaybackIcon icon =
        !_player.playing() ? PlaybackIcon::play : (completed ? PlaybackIcon::reload : PlaybackIcon::pause);
    // _icon starts as play, so without the null check the first call would find no change and
    // leave the button blank.
    if (icon != _icon || _playback->icon().isNull()) {
        _icon = icon;
        const auto& x16 = kit.icons.x16();
        const SvgGenImage picture = icon == PlaybackIcon::play
                                        ? x16.play()
                                        : (icon == PlaybackIcon::pause ? x16.pause() : x16.reload());
        _playback->setIcon(picture.icon(kit.colors.text(), QSize(24, 24)));
    }
    const auto speed = _player.speed();
    // A reported speed has one decimal, as "1.0x" or "1.5x"; the plain "1x" stands for none
    // reported.
    _speed->setText(speed ? QString::number(*speed, 'f', 1) + QLatin1Char('x') : QStringLiteral("1x"));
}

// ---- PlayerControls

PlayerControls::PlayerControls(platform::ProviderContainer& container, pbxrest::CallHistory entry,
                               QWidget* parent)
    : QWidget(parent), _container(container), _entry(std::move(entry)),
      _player(container.read(audioPlayerFactoryProvider)()) {
    setObjectName(QStringLiteral("playerControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 0, 0);
    row->setSpacing(0);
    _buttons = new ControlButtons(container, *_player, this);
    row->addWidget(_buttons);
    // The bar's length comes from the history entry in whole seconds, so it is known before the
    // record loads: 12.7 gives 12000 ms, a missing or negative duration 0. The media's own
    // duration does not change it later.
    const double seconds = _entry.record && _entry.record->duration ? *_entry.record->duration : 0.0;
    const auto total =
        std::chrono::milliseconds(static_cast<qint64>(std::trunc(std::max(seconds, 0.0))) * 1000);
    AudioPlayer* player = _player.get();
    _seekBar = new SeekBar(
        total, [player](std::chrono::milliseconds at) { player->seek(at.count()); }, this);
    row->addWidget(_seekBar, 1);
    // Reads both positions afresh whichever signal came. The duration signal is included because
    // QtMediaPlayback derives the buffered position from the duration.
    auto follow = [this] {
        _seekBar->setPositions(std::chrono::milliseconds(_player->position()),
                               std::chrono::milliseconds(_player->bufferedPosition()));
    };
    connect(_player.get(), &AudioPlayer::positionChanged, this, follow);
    connect(_player.get(), &AudioPlayer::bufferedPositionChanged, this, follow);
    connect(_player.get(), &AudioPlayer::durationChanged, this, follow);
    connect(_player.get(), &AudioPlayer::errorOccurred, this, [this](const QString& error) {
        _container.logger().error(QStringLiteral("A stream error occurred: ") + error);
    });
    // The player stops when the application is suspended.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only suspension stops the record; an application that is merely inactive or hidden plays
        // on.
        if (state == Qt::ApplicationSuspended) {
            _player->stop();
        }
    });
    // Comes last because a cached record is handed to the player at once, and an error it emits
    // then must find the handler above connected. Without a usable id the player stays without a
    // source.
    if (const auto id = recordRequestId(_entry.record ? _entry.record->id : std::nullopt)) {
        loadRecord(*id);
    }
}

PlayerControls::~PlayerControls() {
    // The player goes before the buttons that follow it.
    disconnect(_player.get(), nullptr, this, nullptr);
    // The buttons hold a reference to the player. Left to QWidget's destructor, they would be
    // deleted only after the members, the player among them.
    delete _buttons;
    _buttons = nullptr;
}

namespace {

// Outlives the view that started it: what it fetches is kept for whoever opens the record next.
QCoro::Task<void> fetchRecord(std::shared_ptr<Api> api, std::shared_ptr<RecordCache> cache,
                              QString requestId) {
    // Both ways out call finishFetch: until then the id stays marked as running, and startFetch
    // would refuse it to every later view.
    try {
        pbxrest::FileData file = co_await api->getRecordData(requestId);
        // Without the abort option, invalid characters would be skipped and a damaged record would
        // pass as a good one.
        auto decoded =
            QByteArray::fromBase64Encoding(file.data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Frees the encoded text early: 3 MB of audio arrive as about 4 million characters.
        file.data.clear();
        if (!decoded) {
            throw std::runtime_error("the record's data is not Base64");
        }
        cache->finishFetch(requestId, std::move(*decoded));
    } catch (...) {
        cache->finishFetch(requestId, std::nullopt);
        // Thrown on after the waiting views have been told, so the failure also reaches the
        // spawned task.
        throw;
    }
}

} // namespace

void PlayerControls::loadRecord(const QString& requestId) {
    const std::shared_ptr<RecordCache> cache = _container.read(recordCacheProvider);
    if (const auto bytes = cache->find(requestId)) {
        init(std::make_shared<const BufferAudioSource>(*bytes, QStringLiteral("audio/x-wav")));
        return;
    }
    // Connected before the fetch starts, so its end cannot be missed, and also when another view's
    // fetch is the one awaited. The signal comes for every id, hence the comparison.
    connect(cache.get(), &RecordCache::fetched, this,
            [this, requestId](const QString& id, const QByteArray& bytes, bool ok) {
                if (id == requestId && ok && !_source) {
                    init(std::make_shared<const BufferAudioSource>(bytes, QStringLiteral("audio/x-wav")));
                }
            });
    // False means a fetch of this record is under way, and the connection above is all this view
    // needs.
    if (cache->startFetch(requestId)) {
        platform::spawn(fetchRecord(_container.read(apiProvider), cache, requestId), _container.logger(),
                        QStringLiteral("call record"));
    }
}

// The source is kept before the player gets it, so source() is set even when setSource throws.
// Such an exception is logged and goes no further.
void PlayerControls::init(std::shared_ptr<const BufferAudioSource> source) {
    _source = std::move(source);
    try {
        _player->setSource(_source);
    } catch (const std::exception& e) {
        _container.logger().error(QStringLiteral("Error loading audio source: ") +
                                  QString::fromUtf8(e.what()));
    }
}

} // namespace talvano
