// The call history's two costs on the UI thread: a page of 10 appended to a list of about
// 1,000 entries (next to 10 plain labels appended to 1,000 labels), and a 10-minute record from
// its answer to playing (next to decoding its Base64 alone).
#include "platform/json/ordered_json.h"

#include "support/ratio_reporter.h"
#include "talvano/pages/history/audio_player.h"
#include "talvano/pages/history/buffer_audio_source.h"
#include "talvano/pages/history/history_call_type.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/history_controller.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"

#include "platform/async/virtual_timer_factory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

using json = nlohmann::ordered_json;

// Builds count entries whose ids run on from the index from, so successive pages never share an
// id: page(0, 1000) gives b0 to b999 and page(1000, 10) gives b1000 to b1009. Each entry goes
// through CallHistory::fromJson, so the cost of making a page includes building and decoding its
// JSON.
QList<pbxrest::CallHistory> page(int from, int count) {
    QList<pbxrest::CallHistory> out;
    for (int i = from; i < from + count; ++i) {
        // The number's tail, 1000 + i % 9000, keeps four digits: i = 0 gives 1000, i = 8999 gives
        // 9999 and i = 9000 starts again at 1000. Only the id and the caller's name stay distinct
        // beyond that.
        const json entry{{"id", "b" + std::to_string(i)},
                         {"direction", json::array({{{"image", "x"}, {"title", "Входящий"}}})},
                         {"dateTime", "2024-05-17T10:15:00+03:00"},
                         {"abonent",
                          {{"caller", "Caller " + std::to_string(i)},
                           {"callerNumber", "+7495000" + std::to_string(1000 + i % 9000)},
                           {"callerPosition", ""},
                           {"contactId", nullptr},
                           {"contactType", nullptr},
                           {"isPin", 0}}},
                         {"duration", "00:01:05"},
                         {"isFMC", false},
                         {"isRead", 1},
                         {"record", nullptr}};
        out << pbxrest::CallHistory::fromJson(entry);
    }
    return out;
}

// Handling one round of events can post more, such as layout requests after a widget was added, so
// three rounds are run. The number is fixed, so the function returns even if events keep coming.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Member order matters here: the container is built from log and timers and so follows them, and
// the window comes last because its list was given a reference to the container. Destruction runs
// backwards, taking the widgets down first.
struct HistoryWindow {
    platform::NullLogger log;
    platform::VirtualTimerFactory timers{log};
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    talvano::HistoryCallType* list = nullptr;

    // Design, localizations, session and the first 1,000 entries are put into the container before
    // the list widget is created, so the widget starts from a filled state. The window is settled
    // before the constructor returns, which keeps that first build out of the timed loop.
    HistoryWindow() {
        container = std::make_unique<platform::ProviderContainer>(log, timers);
        container->read(talvano::designStorageProvider)->setDesign();
        container->read(talvano::iconStorageProvider)->setDesign();
        container->read(talvano::localizationsProvider)
            ->forWindow(talvano::TalvanoLocalizations::Window::main, "en");
        auto session = std::make_shared<talvano::AuthorizationData>();
        session->domainName = QStringLiteral("demo.talvano.test");
        container->notifier(talvano::authorizationDataProvider).setState(session);
        auto& paging = controller();
        // The page is appended under the controller's current generation. The last argument is the
        // index that follows the page, here 0 + 1000.
        paging.appendPage(paging.state().generation, page(0, 1000), 1000);
        window = std::make_unique<QWidget>();
        window->resize(425, 600);
        auto* layout = new QVBoxLayout(window.get());
        // The window is the parent and owns the list; the raw pointer is valid as long as the
        // window lives.
        list = new talvano::HistoryCallType(*container, talvano::CallHistoryType::all, window.get());
        layout->addWidget(list);
        window->show();
        settle();
    }
    talvano::HistoryPagingController& controller() {
        return container->read(talvano::historyProvider, talvano::CallHistoryType::all)->pagingController;
    }
};

// Times making a page of 10, appending it, settling the events and painting the window. The list
// keeps growing from one iteration to the next.
void BM_AppendPageToHistoryList(benchmark::State& state) {
    HistoryWindow w;
    // The window already holds entries 0 to 999, so the first new page starts at 1000.
    int next = 1000;
    for (auto _ : state) {
        auto& paging = w.controller();
        paging.appendPage(paging.state().generation, page(next, 10), next + 10);
        next += 10;
        settle();
        // repaint() paints at once, so drawing is counted in this iteration and not left to a
        // later event.
        w.window->repaint();
    }
    state.counters["rows"] = static_cast<double>(w.list->entries().size());
}
// A fixed count bounds the growth: 50 pages of 10 take the list from 1,000 to 1,500 entries. With
// a count chosen by the library, the average list length would depend on the machine's speed.
BENCHMARK(BM_AppendPageToHistoryList)->Iterations(50)->Unit(benchmark::kMillisecond);

// The baseline keeps the window size, the starting count, the step of 10 and the settle and
// repaint calls of the history run, so the two differ in the rows and the list around them.
void BM_AppendTenLabels(benchmark::State& state) {
    QWidget window;
    window.resize(425, 600);
    auto* outer = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea(&window);
    // Lets the content widget follow its layout's size as labels are added; otherwise it would
    // keep the size it had.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* rows = new QVBoxLayout(content);
    for (int i = 0; i < 1000; ++i) {
        rows->addWidget(new QLabel(QStringLiteral("Caller %1").arg(i), content));
    }
    scroll->setWidget(content);
    outer->addWidget(scroll);
    window.show();
    settle();
    int next = 1000;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            rows->addWidget(new QLabel(QStringLiteral("Caller %1").arg(next++), content));
        }
        settle();
        window.repaint();
    }
}
BENCHMARK(BM_AppendTenLabels)->Iterations(50)->Unit(benchmark::kMillisecond);

// A mono 16-bit 8 kHz WAV of a tone, as the PBX records calls.
QByteArray toneWav(double seconds) {
    const quint32 rate = 8000;
    // For 600 seconds this is 4,800,000 samples, which makes 9,600,000 bytes of sound after a
    // 44-byte header.
    const auto samples = static_cast<quint32>(rate * seconds);
    QByteArray out;
    // WAV numbers are little-endian, so the bytes are written from the lowest up whatever the
    // host's order: 8000, or 0x1F40, becomes 40 1F 00 00.
    auto u32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&out](quint16 v) {
        out.append(static_cast<char>(v & 0xff));
        out.append(static_cast<char>(v >> 8));
    };
    out.append("RIFF");
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8
    // of the data chunk's header and then the samples.
    u32(36 + samples * 2);
    out.append("WAVEfmt ");
    u32(16);
    // Format 1 is uncompressed PCM; the next value is the channel count.
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second: 8000 samples of 2 bytes, so 16,000.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(samples * 2);
    for (quint32 i = 0; i < samples; ++i) {
        // The peak of 8000 fits a signed 16-bit sample. The cast goes through qint16 because
        // converting a negative double straight to an unsigned type is undefined; -1 becomes
        // 0xFFFF.
        u16(static_cast<quint16>(static_cast<qint16>(8000 * std::sin(2 * M_PI * 440.0 * i / rate))));
    }
    return out;
}

// The answer's text of a 10-minute record, as the PBX sends it.
const QString& tenMinuteAnswer() {
    // Built once on the first call and then shared. The 9,600,044 bytes become 12,800,060 Base64
    // characters.
    static const QString text = QString::fromLatin1(toneWav(600.0).toBase64());
    return text;
}

void BM_RecordAnswerToPlaying(benchmark::State& state) {
    // Fetched before the loop, so generating the tone is not timed.
    const QString& answer = tenMinuteAnswer();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto decoded =
            QByteArray::fromBase64Encoding(answer.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        auto source = std::make_shared<const talvano::BufferAudioSource>(std::move(*decoded));
        auto player = talvano::makeMediaAudioPlayer();
        player->setVolume(0.0);
        player->setSource(source);
        player->play();
        // A second clock limits the wait to five seconds, so a player that does not become ready
        // cannot hold the run forever.
        QElapsedTimer limit;
        limit.start();
        while (player->processingState() != talvano::AudioPlayer::ProcessingState::ready &&
               limit.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        // Taken before stop(), so stopping is left out. SetIterationTime expects seconds, hence
        // the division of nanoseconds by 1e9.
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["bufferMB"] = static_cast<double>(source->bytes().size()) / 1e6;
        player->stop();
    }
}
BENCHMARK(BM_RecordAnswerToPlaying)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Repeats the decoding step of the run above, the toLatin1() conversion included, so their ratio
// shows what the player adds.
void BM_DecodeRecordAnswer(benchmark::State& state) {
    const QString& answer = tenMinuteAnswer();
    for (auto _ : state) {
        auto decoded =
            QByteArray::fromBase64Encoding(answer.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        benchmark::DoNotOptimize(decoded.decoded.data());
    }
}
BENCHMARK(BM_DecodeRecordAnswer)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Widgets need a QApplication, and it has to exist before the first one is created.
    QApplication app(argc, argv);
    return benchsupport::runWithRatios(
        argc, argv,
        {{"history page append / plain labels", "BM_AppendPageToHistoryList", "BM_AppendTenLabels"},
         {"record answer to playing / Base64 decode", "BM_RecordAnswerToPlaying", "BM_DecodeRecordAnswer"}});
}
