// The record player of an open history entry: the buffer source's ranges, the buttons over a
// stand-in player (play, pause, replay, speed and volume dialogs), seeking on release, the
// times, a view closed while its record loads, and one record played on the real backend.
#include "history_app_fixture.h"

#include "talvano/pages/history/buffer_audio_source.h"
#include "talvano/pages/history/player_controls.h"
#include "talvano/pages/history/seek_bar.h"
#include "talvano/pages/history/slider_dialog.h"

#include <QSlider>

namespace {

using namespace historytest;
using namespace std::chrono_literals;
using talvano::AudioPlayer;

TEST(BufferAudioSource, RangesOfTheBufferAsThePlayerAsksForThem) {
    QByteArray bytes(300, '\0');
    // The values count up from 0 to 250 and start again at position 251, so a slice taken a few
    // bytes off does not match the expected body.
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    const talvano::BufferAudioSource source(bytes);
    const struct {
        const char* name;
        // The end is exclusive: 100 to 200 is 100 bytes. An absent start means 0 and an absent end
        // means the size. An end of 400 is cut to 300, leaving 10 bytes from 290, and an end
        // before the start gives length 0, not -100.
        std::optional<std::int64_t> start, end;
        std::int64_t offset, length;
    } cases[] = {
        {"no arguments", std::nullopt, std::nullopt, 0, 300},
        {"100 to 200", 100, 200, 100, 100},
        {"from 250", 250, std::nullopt, 250, 50},
        {"up to 10", std::nullopt, 10, 0, 10},
        {"end past the buffer", 290, 400, 290, 10},
        {"end before the start", 200, 100, 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = source.request(c.start, c.end);
        EXPECT_TRUE(answer.rangeRequestsSupported);
        EXPECT_EQ(answer.sourceLength, 300);
        EXPECT_EQ(answer.offset, c.offset);
        EXPECT_EQ(answer.contentLength, c.length);
        EXPECT_EQ(answer.contentType, QStringLiteral("audio/x-wav"));
        EXPECT_EQ(answer.body, bytes.mid(c.offset, c.length));
    }
    // Both sources hold the same bytes, so the id cannot come from the content. The next check
    // wants a random UUID.
    EXPECT_NE(talvano::BufferAudioSource(bytes).id(), source.id()) << "a new id for every source";
    EXPECT_EQ(QUuid::fromString(source.id()).version(), QUuid::Random);
}

TEST(SeekBar, TimesReadMinutesBelowAnHourAndHoursFromAnHourOn) {
    const struct {
        // Parts of a second are dropped, so 999 reads 00:00. The hour form starts at exactly
        // 3600000 and does not pad the hours: 3725000 ms is 3600 + 120 + 5 seconds, hence 1:02:05.
        qint64 ms;
        const char* text;
    } cases[] = {{0, "00:00"},         {999, "00:00"},       {65000, "01:05"},      {3599000, "59:59"},
                 {3600000, "1:00:00"}, {3725000, "1:02:05"}, {36000000, "10:00:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(talvano::seekBarTimeText(std::chrono::milliseconds(c.ms)).toStdString(), c.text);
    }
}

// A player the view tests drive by hand; it tells what the view asked of it.
class FakePlayer : public AudioPlayer {
public:
    // The list is borrowed and is written to even by the destructor, so it has to outlive the
    // player.
    explicit FakePlayer(QStringList* calls) : _calls(calls) {}
    ~FakePlayer() override { *_calls << QStringLiteral("dispose"); }

    void setSource(std::shared_ptr<const talvano::BufferAudioSource> s) override {
        *_calls << QStringLiteral("source %1").arg(s->bytes().size());
    }
    void play() override {
        *_calls << QStringLiteral("play");
        isPlaying = true;
        // The signal goes out before play() returns, after the flag has changed. The view can
        // therefore update within the click, and the tests read the icon without waiting.
        emit playbackChanged();
    }
    void pause() override {
        *_calls << QStringLiteral("pause");
        isPlaying = false;
        emit playbackChanged();
    }
    void stop() override { *_calls << QStringLiteral("stop"); }
    // A seek is noted and changes neither the position nor the state; a test that needs a new
    // position reports it itself.
    void seek(qint64 ms) override { *_calls << QStringLiteral("seek %1").arg(ms); }
    void setSpeed(double v) override { *_calls << QStringLiteral("speed %1").arg(v); }
    void setVolume(double v) override { *_calls << QStringLiteral("volume %1").arg(v); }
    bool playing() const override { return isPlaying; }
    ProcessingState processingState() const override { return state; }
    qint64 position() const override { return pos; }
    qint64 bufferedPosition() const override { return buffered; }
    // With no length from the player, a total shown in the seek bar has to come from the duration
    // stored with the entry.
    qint64 duration() const override { return 0; }
    // Stays empty until reportSpeed(). setSpeed() does not touch it, so asking for a speed and
    // being told of one can be tested apart.
    std::optional<double> speed() const override { return reportedSpeed; }
    double volume() const override { return 1.0; }

    // Both values are stored before the signal, because a listener may read the buffered position
    // while handling it.
    void reportPosition(qint64 p, qint64 b) {
        pos = p;
        buffered = b;
        emit positionChanged(p);
    }
    void complete() {
        // isPlaying is left as it was, so a record that ran out counts as both playing and
        // completed. The view has to look at completed first to show the replay icon.
        state = ProcessingState::completed;
        emit playbackChanged();
    }
    void reportSpeed(double s) {
        reportedSpeed = s;
        emit speedChanged(s);
    }

    bool isPlaying = false;
    ProcessingState state = ProcessingState::ready;
    qint64 pos = 0, buffered = 0;
    std::optional<double> reportedSpeed;

private:
    QStringList* _calls;
};

// Opens one recorded entry in the signed-in app and keeps pointers to what the tests need. The
// view owns the player; fake, entry and controls merely point into the app and become stale when
// the view closes or the app is reset.
class PlayerTest : public HistoryAppTest {
protected:
    // Signed in with one entry whose record is `recordSeconds` long; the view's player is the
    // stand-in unless `realPlayer`.
    void openRecord(json duration, bool realPlayer = false, double wavSeconds = 1.0) {
        // wavSeconds is the length of the sound that is served, while duration is what the entry
        // claims. They may differ: openRecord(65) still serves one second. The key 12 must match
        // the record id given to the entry below.
        server.editData([&](fakepbx::FakePbxData& d) {
            d.recordings["12"] = fakepbx::DemoMedia::toneWav(440, wavSeconds);
        });
        EntrySpec s;
        s.id = "rec";
        s.caller = "Recorded";
        s.record = {{"id", "12"}, {"duration", duration}};
        setHistory({historyEntry(s)});
        ASSERT_NO_FATAL_FAILURE(startSignedIn());
        if (!realPlayer) {
            // The factory is replaced before the entry is clicked, because opening the entry
            // creates the player.
            container().notifier(talvano::audioPlayerFactoryProvider).setState([this] {
                auto p = std::make_unique<FakePlayer>(&calls);
                // Taken before ownership passes on with the return. With realPlayer the factory is
                // left alone and fake stays null.
                fake = p.get();
                return p;
            });
        }
        ASSERT_TRUE(waitUntil([&] { return list(0).entries().size() == 1; }));
        entry = list(0).entries()[0];
        // The point is 20 pixels below the entry's top, not at its centre. A second click at the
        // same place closes the entry again, which a later test uses.
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(entry->width() / 2, 20));
        ASSERT_NE(entry->player(), nullptr);
        controls = entry->player();
    }
    bool sourced() {
        // The player exists as soon as the entry is open, but its source is set after the record
        // has been fetched. Tests that need the sound wait here; those about buttons and times do
        // not.
        return waitUntil([&] { return controls->source() != nullptr; });
    }

    QStringList calls;
    FakePlayer* fake = nullptr;
    talvano::HistoryEntry* entry = nullptr;
    talvano::PlayerControls* controls = nullptr;
};

TEST_F(PlayerTest, ThePlaybackButtonPlaysPausesAndReplaysAfterTheEnd) {
    ASSERT_NO_FATAL_FAILURE(openRecord(1));
    ASSERT_TRUE(sourced());
    EXPECT_EQ(calls.first().left(7), QStringLiteral("source ")) << "the decoded WAV";
    calls.clear();
    auto* buttons = controls->controlButtons();
    using Icon = talvano::ControlButtons::PlaybackIcon;
    EXPECT_EQ(buttons->playbackIcon(), Icon::play) << "playback starts only on a tap";
    EXPECT_EQ(buttons->playbackButton()->iconSize(), QSize(24, 24));
    QTest::mouseClick(buttons->playbackButton(), Qt::LeftButton);
    EXPECT_EQ(buttons->playbackIcon(), Icon::pause);
    QTest::mouseClick(buttons->playbackButton(), Qt::LeftButton);
    EXPECT_EQ(buttons->playbackIcon(), Icon::play);
    QTest::mouseClick(buttons->playbackButton(), Qt::LeftButton);
    fake->complete();
    EXPECT_EQ(buttons->playbackIcon(), Icon::reload);
    QTest::mouseClick(buttons->playbackButton(), Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{"play", "pause", "play", "seek 0"}));
}

TEST_F(PlayerTest, SpeedAndVolumeDialogsOfferTheirRangesInTenthsAndFollowThePlayer) {
    ASSERT_NO_FATAL_FAILURE(openRecord(1));
    auto* buttons = controls->controlButtons();
    EXPECT_EQ(buttons->speedButton()->text(), QStringLiteral("1x")) << "no speed reported yet";
    const struct {
        const char* name;
        QToolButton* button;
        const char* title;
        const char* shown;
        // The slider counts tenths from the lower end of the range. Speed starts at 0.5, so step 7
        // is 0.5 + 0.7 = 1.2; volume starts at 0, so step 5 is 0.5.
        int step;
        const char* set;
    } cases[] = {
        {"speed", buttons->speedButton(), "Speed", "1.0", 7, "speed 1.2"},
        {"volume", buttons->volumeButton(), "Volume", "1.0", 5, "volume 0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        QTest::mouseClick(c.button, Qt::LeftButton);
        auto* dialog = buttons->openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(dialog->valueText(), QString::fromLatin1(c.shown)) << "the current value at once";
        EXPECT_EQ(dialog->slider()->minimum(), 0);
        EXPECT_EQ(dialog->slider()->maximum(), 10) << "ten steps";
        dialog->slider()->setValue(c.step);
        // The value goes to the player while the dialog is still open, once per change of the
        // slider.
        EXPECT_EQ(calls, QStringList{QString::fromLatin1(c.set)});
        dialog->close();
    }
    // The speed the player reports shows on the button and in an open dialog.
    QTest::mouseClick(buttons->speedButton(), Qt::LeftButton);
    // The way back from the player: 1.2 must appear on the button and move the open slider to step
    // 7, the reverse of the sum above.
    fake->reportSpeed(1.2);
    EXPECT_EQ(buttons->speedButton()->text(), QStringLiteral("1.2x"));
    EXPECT_EQ(buttons->openDialog()->valueText(), QStringLiteral("1.2"));
    EXPECT_EQ(buttons->openDialog()->slider()->value(), 7);
}

TEST_F(PlayerTest, TheSeekBarShowsTheTimesAndSeeksOnceWhenTheDragEnds) {
    ASSERT_NO_FATAL_FAILURE(openRecord(65));
    auto* bar = controls->seekBar();
    EXPECT_EQ(bar->timesText(), QStringLiteral("00:00/01:05"));
    fake->reportPosition(5000, 65000);
    EXPECT_EQ(bar->positionValue(), 5000);
    EXPECT_EQ(bar->bufferedValue(), 65000);
    EXPECT_EQ(bar->timesText(), QStringLiteral("00:05/01:05"));
    calls.clear();
    // The drag goes from a quarter to the middle of the track, so the expected position is half of
    // 65000 ms, 32500.
    const QRect track = bar->trackRect();
    const QPoint from(track.left() + track.width() / 4, track.center().y());
    const QPoint to(track.left() + track.width() / 2, track.center().y());
    // The move event is built by hand so that it carries the left button as held down. Its own
    // button is NoButton, as Qt has it for moves.
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    EXPECT_TRUE(calls.isEmpty()) << "dragging moves the thumb only";
    // The tolerance is what one pixel stands for, plus 1 for the integer division: on a track 500
    // pixels wide, 130 + 1 ms.
    EXPECT_NEAR(bar->positionValue(), 32500, 65000 / track.width() + 1);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("seek ")));
    // mid(5) skips the word seek and the space after it, leaving the milliseconds.
    EXPECT_NEAR(calls[0].mid(5).toLongLong(), 32500, 65000 / track.width() + 1);
    EXPECT_FALSE(bar->dragValue().has_value());
}

TEST_F(PlayerTest, LongAndMissingDurations) {
    const struct {
        const char* name;
        // Seconds as the server gives them, perhaps with a fraction, which is dropped: 3725.7
        // reads 1:02:05. A null duration counts as zero length.
        json duration;
        const char* times;
        qint64 atPosition;
    } cases[] = {
        {"over an hour", 3725.7, "00:00/1:02:05", 5000},
        {"none", nullptr, "00:00/00:00", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.reset();
        testsupport::resetEngineStandIn();
        ASSERT_NO_FATAL_FAILURE(openRecord(c.duration));
        EXPECT_EQ(controls->seekBar()->timesText(), QString::fromLatin1(c.times));
        fake->reportPosition(5000, 9000);
        EXPECT_EQ(controls->seekBar()->positionValue(), c.atPosition) << "at most the record's length";
        // The buffered mark has the same limit as the position: 9000 fits into the long record,
        // while a record of zero length holds it at 0.
        EXPECT_EQ(controls->seekBar()->bufferedValue(), std::min<qint64>(9000, c.atPosition ? 9000 : 0));
    }
}

TEST_F(PlayerTest, AnEntryClosedWhileItsRecordLoadsDropsTheAnswer) {
    // The delay must be scripted before the entry opens, because opening it sends the request for
    // the record.
    server.script("GET", historyPath + "/12/record", fakepbx::ScriptedAnswer::delayed(500ms));
    ASSERT_NO_FATAL_FAILURE(openRecord(1));
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(entry->width() / 2, 20));
    EXPECT_FALSE(entry->isOpen());
    // The list holds no source call, so the record had not arrived when the view closed. From here
    // on fake points to a destroyed player and must not be used.
    EXPECT_EQ(calls, QStringList{"dispose"}) << "the player goes with the view";
    // Longer than the 500 ms delay, so the answer has had time to come before the calls are
    // compared again.
    idle(900);
    EXPECT_EQ(server.requests("GET", historyPath + "/12/record").size(), 1u);
    EXPECT_EQ(calls, QStringList{"dispose"}) << "the late answer reaches no player";
}

TEST_F(PlayerTest, TheRealBackendPlaysTheTwoSecondRecordWithoutASoundDevice) {
    ASSERT_NO_FATAL_FAILURE(openRecord(2, true, 2.0));
    ASSERT_TRUE(sourced());
    AudioPlayer& player = controls->player();
    // A real backend takes its own time to load, hence the limit of 10000 instead of the usual
    // wait.
    ASSERT_TRUE(
        waitUntil([&] { return player.processingState() == AudioPlayer::ProcessingState::ready; }, 10000));
    // The length the backend finds may be off by a little, so 50 ms are allowed. The buffered mark
    // below is exact because it stops at the 2 seconds stated in the entry.
    EXPECT_NEAR(player.duration(), 2000, 50);
    EXPECT_EQ(controls->seekBar()->bufferedValue(), 2000) << "all of it is in memory";
    player.setSpeed(1.5);
    ASSERT_TRUE(waitUntil([&] { return player.speed() == 1.5; }));
    EXPECT_EQ(controls->controlButtons()->speedButton()->text(), QStringLiteral("1.5x"));
    // Starting halfway leaves one second of sound, about 0.7 seconds at speed 1.5, which keeps the
    // wait for the end short.
    player.seek(1000);
    QTest::mouseClick(controls->controlButtons()->playbackButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return player.position() >= 1000; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return player.processingState() == AudioPlayer::ProcessingState::completed; },
                          10000));
    EXPECT_EQ(controls->controlButtons()->playbackIcon(), talvano::ControlButtons::PlaybackIcon::reload);
    // The last position reported may fall a little short of the full 2000 ms.
    EXPECT_GE(controls->seekBar()->positionValue(), 1900);
}

} // namespace
