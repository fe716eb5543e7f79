// Frames of 1280 x 720 from an engine-like producer thread through the texture's slot into a
// painted view, next to a bare memcpy of the same frames; and the SIP engine's decoded pictures
// (4:2:0), converted into BGRA on the producer thread as its display does, the same way.
#include "host/plugins/parlokit/parlokit_plugin.h"
#include "parlokit/views/video_surface.h"
#include "platform/parlo/sip/sip_video_frames.h"

#include "support/ratio_reporter.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

constexpr int32_t width = 1280;
constexpr int32_t height = 720;
constexpr std::size_t frameBytes = static_cast<std::size_t>(width) * height * 4;

// Two engine frames, used in turn, as the engine's own decoded pictures.
struct EngineFrames {
    EngineFrames() {
        for (int f = 0; f < 2; ++f) {
            frames[f].resize(frameBytes);
            for (std::size_t i = 0; i < frameBytes; i += 4) {
                frames[f][i] = static_cast<uint8_t>(i * (f + 1));
                frames[f][i + 1] = static_cast<uint8_t>(i >> 8);
                frames[f][i + 2] = static_cast<uint8_t>(i >> 16);
                frames[f][i + 3] = 255;
            }
        }
    }
    std::vector<uint8_t> frames[2];
};

const EngineFrames& engineFrames() {
    static const EngineFrames frames;
    return frames;
}

// Two decoded pictures as the stack's decoder leaves them: the moving test pattern in three planes.
struct DecodedFrames {
    DecodedFrames() {
        for (int f = 0; f < 2; ++f) {
            planes[f][0].resize(static_cast<std::size_t>(width) * height);
            planes[f][1].resize(static_cast<std::size_t>(width / 2) * (height / 2));
            planes[f][2].resize(static_cast<std::size_t>(width / 2) * (height / 2));
            platform::parlo::sip::paintTestPattern(planes[f][0].data(), width, planes[f][1].data(), width / 2,
                                                   planes[f][2].data(), width / 2, width, height,
                                                   static_cast<uint64_t>(f * 7));
        }
    }
    std::vector<uint8_t> planes[2][3];
};

const DecodedFrames& decodedFrames() {
    static const DecodedFrames frames;
    return frames;
}

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// A texture of the plug-in and a shown view painting it.
struct PaintedView {
    PaintedView() {
        plugin = host::ParlokitPlugin::registerWithRegistrar(registrar);
        const int64_t id = plugin->createTexture(QStringLiteral("bench"));
        texture = plugin->texture(QStringLiteral("bench"));
        surface = std::make_unique<parlokit::VideoSurface>(registrar.textures(), id);
        surface->resize(width / 2, height / 2);
        surface->setVideoRect(QRectF(0, 0, width / 2, height / 2));
        surface->setAttribute(Qt::WA_DontShowOnScreen);
        surface->show();
        QApplication::processEvents();
    }
    platform::PluginRegistrar registrar;
    std::shared_ptr<host::ParlokitPlugin> plugin;
    std::shared_ptr<host::Texture> texture;
    std::unique_ptr<parlokit::VideoSurface> surface;
};

// One frame at a time: the producer thread makes frame n's BGRA bytes with frameAt(n) and delivers
// them, the view paints them on its notice.
void paintOneAtATime(benchmark::State& state, const std::function<const uint8_t*(int n)>& frameAt) {
    PaintedView view;
    std::binary_semaphore go(0);
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        int n = 0;
        while (true) {
            go.acquire();
            if (stop) {
                return;
            }
            view.texture->onFrame(frameAt(n), n, width, height);
            ++n;
        }
    });
    QEventLoop loop;
    const uint64_t listener = view.registrar.textures()->addFrameListener(view.texture->textureId(), [&] {
        view.surface->repaint();
        loop.quit();
    });
    const uint64_t before = view.surface->framesPainted();
    for (auto _ : state) {
        go.release();
        loop.exec();
    }
    view.registrar.textures()->removeFrameListener(listener);
    stop = true;
    go.release();
    producer.join();
    if (view.surface->framesPainted() - before != static_cast<uint64_t>(state.iterations())) {
        state.SkipWithError("a frame was not painted");
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frameBytes));
}

// The engine's BGRA frames as they are.
void BM_FrameIntoPaintedView(benchmark::State& state) {
    paintOneAtATime(state, [](int n) { return engineFrames().frames[n % 2].data(); });
}
BENCHMARK(BM_FrameIntoPaintedView)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A decoded picture converted once into BGRA on the producer thread, as the SIP engine's display does.
void BM_DecodedFrameIntoPaintedView(benchmark::State& state) {
    platform::parlo::sip::BgraConverter converter;
    std::vector<uint8_t> bgra(frameBytes);
    paintOneAtATime(state, [&](int n) -> const uint8_t* {
        const auto& frame = decodedFrames().planes[n % 2];
        uint8_t* planes[3] = {const_cast<uint8_t*>(frame[0].data()), const_cast<uint8_t*>(frame[1].data()),
                              const_cast<uint8_t*>(frame[2].data())};
        const int strides[3] = {width, width / 2, width / 2};
        return converter.convert(planes, strides, width, height, bgra.data()) ? bgra.data() : nullptr;
    });
}
BENCHMARK(BM_DecodedFrameIntoPaintedView)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The conversion alone, into the same buffer each time, as the display's scratch frame is reused.
void BM_DecodedFrameConversion(benchmark::State& state) {
    platform::parlo::sip::BgraConverter converter;
    std::vector<uint8_t> bgra(frameBytes);
    const int strides[3] = {width, width / 2, width / 2};
    int n = 0;
    for (auto _ : state) {
        const auto& frame = decodedFrames().planes[n++ % 2];
        uint8_t* planes[3] = {const_cast<uint8_t*>(frame[0].data()), const_cast<uint8_t*>(frame[1].data()),
                              const_cast<uint8_t*>(frame[2].data())};
        if (!converter.convert(planes, strides, width, height, bgra.data())) {
            state.SkipWithError("the picture was not converted");
            break;
        }
        benchmark::DoNotOptimize(bgra.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frameBytes));
}
BENCHMARK(BM_DecodedFrameConversion)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same conversion through libswscale, as the display did it before: the reference for the one above.
void BM_DecodedFrameConversionSwscale(benchmark::State& state) {
    SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    if (!context) {
        state.SkipWithError("no conversion context");
        return;
    }
    std::vector<uint8_t> bgra(frameBytes);
    const int strides[4] = {width, width / 2, width / 2, 0};
    uint8_t* out[4] = {bgra.data(), nullptr, nullptr, nullptr};
    const int outStrides[4] = {width * 4, 0, 0, 0};
    int n = 0;
    for (auto _ : state) {
        const auto& frame = decodedFrames().planes[n++ % 2];
        const uint8_t* in[4] = {frame[0].data(), frame[1].data(), frame[2].data(), nullptr};
        if (sws_scale(context, in, strides, 0, height, out, outStrides) != height) {
            state.SkipWithError("the picture was not converted");
            break;
        }
        benchmark::DoNotOptimize(bgra.data());
        benchmark::ClobberMemory();
    }
    sws_freeContext(context);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frameBytes));
}
BENCHMARK(BM_DecodedFrameConversionSwscale)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The bare copy of the same frames.
void BM_BareMemcpy(benchmark::State& state) {
    std::vector<uint8_t> dest(frameBytes);
    int n = 0;
    for (auto _ : state) {
        std::memcpy(dest.data(), engineFrames().frames[n++ % 2].data(), frameBytes);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frameBytes));
}
BENCHMARK(BM_BareMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The engine's cadence of 30 frames a second for one second; the view paints on its notices
// as the event loop gets to them. Reports the frames painted per second and the CPU per frame.
void BM_Sustained30FpsOneSecond(benchmark::State& state) {
    PaintedView view;
    double painted = 0;
    double produced = 0;
    double cpu = 0;
    double seconds = 0;
    for (auto _ : state) {
        const uint64_t paintedBefore = view.surface->framesPainted();
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::thread producer([&] {
            for (int n = 0; n < 30; ++n) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(33333 * n));
                view.texture->onFrame(engineFrames().frames[n % 2].data(), n, width, height);
            }
        });
        // The view paints as its notices come in; nothing else runs on this thread.
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        producer.join();
        QApplication::processEvents();
        cpu += processCpuSeconds() - cpuBefore;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        painted += static_cast<double>(view.surface->framesPainted() - paintedBefore);
        produced += 30;
    }
    state.counters["paintedFps"] = painted / seconds;
    state.counters["cpuMsPerFrame"] = 1000.0 * cpu / produced;
    state.counters["cpuShare"] = cpu / seconds;
}
BENCHMARK(BM_Sustained30FpsOneSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    (void)engineFrames();
    (void)decodedFrames();
    return benchsupport::runWithRatios(
        argc, argv,
        {{"painted frame / bare memcpy", "BM_FrameIntoPaintedView", "BM_BareMemcpy"},
         {"decoded frame painted / bare memcpy (goal <= 3)", "BM_DecodedFrameIntoPaintedView", "BM_BareMemcpy"},
         {"decoded frame's conversion alone / bare memcpy", "BM_DecodedFrameConversion", "BM_BareMemcpy"},
         {"the same conversion through libswscale / bare memcpy", "BM_DecodedFrameConversionSwscale",
          "BM_BareMemcpy"}});
}
