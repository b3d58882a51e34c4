// The dictation recorder's cost per second of 48 kHz input, and how soon a
// stop hands back its closed file.
//
// BM_SignalPath feeds one second of 512-frame buffers through the tap
// (metering, silence check, channel projection, hand-over) and waits for the
// write queue (48 -> 16 kHz conversion, file write). "core %" is the
// process CPU time spent per second of audio, as a share of one core; the
// budget is 1 %.
//
// BM_StopUntilFileClosed times a real AudioCaptureManager from stopCapture()
// to the completion of its task, through the teardown and write queues and
// the main thread's event loop; the budget is 100 ms.

#include "Support/BenchmarkRun.h"
#include "VelmoraCore/Audio/Capture/AudioCaptureSignalPath.h"
#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

namespace {

using namespace velmora;

constexpr double inputRate = 48000;
constexpr int bufferFrames = AudioCaptureManager::tapBufferFrames;
// One second of input.
constexpr int buffersPerSecond = 94;

double processCpuSeconds() {
    timespec reading{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &reading);
    return double(reading.tv_sec) + double(reading.tv_nsec) * 1e-9;
}

// A second of speech-like input: a wandering tone with some noise, on every
// channel.
std::vector<AudioPCMBuffer> secondOfInput(int channels) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0F, 0.02F);
    std::vector<AudioPCMBuffer> buffers;
    qint64 frame = 0;
    for (int index = 0; index < buffersPerSecond; ++index) {
        AudioPCMBuffer buffer(inputRate, channels, bufferFrames);
        for (int channel = 0; channel < channels; ++channel) {
            for (float& sample : buffer.mutableChannel(channel)) {
                const double time = double(frame++) / inputRate;
                sample = float(0.3 * std::sin(2 * std::numbers::pi * (180 + 40 * std::sin(time)) *
                                              time)) +
                         noise(random);
            }
        }
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

void BM_SignalPath(benchmark::State& state) {
    BootTimeClock machineClock;
    const int channels = static_cast<int>(state.range(0));
    const QTemporaryDir folder;
    auto writeQueue = std::make_shared<SerialDispatchQueue>(QStringLiteral("bench.write"));
    auto path = std::make_shared<AudioCaptureSignalPath>(
        [](float, const std::vector<float>&, quint64) {}, [](const QString&, quint64) {},
        writeQueue, machineClock);
    path->setSilenceSettings({.enabled = true, .threshold = 0.02F, .durationSeconds = 3.0});
    const quint64 generation = path->meterState().beginCapture();
    writeQueue->sync([&] {
        path->prepareWriter(std::make_unique<SoundFileWriter>(
            folder.filePath(QStringLiteral("bench.wav")).toStdString(), 16000));
    });
    path->setCapturing(true);
    const AudioInputEngine::TapHandler tap =
        path->makeTapHandler(generation, AudioChannelPolicy::automaticActiveChannel());
    const std::vector<AudioPCMBuffer> input = secondOfInput(channels);

    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        for (const AudioPCMBuffer& buffer : input) {
            tap(buffer);
        }
        writeQueue->sync([] {});
    }
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    const double audioSeconds = double(state.iterations());
    state.counters["core %"] = 100 * cpuSeconds / audioSeconds;
    writeQueue->sync([&] { path->resetWriter(); });
}

// An input that hands the benchmark its tap.
class BenchInputEngine final : public AudioInputEngine {
public:
    explicit BenchInputEngine(TapHandler& tap) : tap_(tap) {}
    int setInputDevice(quint32) override { return 0; }
    Format inputFormat() const override { return {inputRate, 1}; }
    void installTap(int, TapHandler handler) override { tap_ = std::move(handler); }
    void removeTap() override { tap_ = {}; }
    void start() override {}
    void stop() override {}
    bool isUnopenableSourceError(int) const override { return false; }

private:
    TapHandler& tap_;
};

void BM_StopUntilFileClosed(benchmark::State& state) {
    BootTimeClock machineClock;
    const QTemporaryDir folder;
    NotificationCenter center;
    AudioInputEngine::TapHandler tap;
    AudioCaptureManager manager(
        [](float, const std::vector<float>&, quint64) {}, {},
        std::make_shared<SerialDispatchQueue>(QStringLiteral("bench.teardown")), {},
        std::make_shared<SerialDispatchQueue>(QStringLiteral("bench.write")),
        AudioCaptureManager::Environment{
            .makeEngine = [&tap] { return std::make_unique<BenchInputEngine>(tap); },
            .listInputSources = [] { return QList<AudioInputSourceDevice>(); },
            .readDefaultInputDeviceID = [] { return std::optional<quint32>(); },
            .defaults = std::make_shared<UserDefaultsStore>(
                folder.filePath(QStringLiteral("settings.json"))),
            .clock = &machineClock,
            .sleepWatcher = nullptr,
            .notificationCenter = &center,
            .watchHardware = {},
        });
    const std::vector<AudioPCMBuffer> input = secondOfInput(1);

    for (auto _ : state) {
        manager.startCapture(AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation));
        for (const AudioPCMBuffer& buffer : input) {
            tap(buffer);
        }
        const auto stopAt = std::chrono::steady_clock::now();
        QCoro::waitFor(manager.stopCapture());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - stopAt).count());
        std::filesystem::remove(manager.lastRecordingURL().value());
    }
}

} // namespace

BENCHMARK(BM_SignalPath)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StopUntilFileClosed)
    ->UseManualTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(50))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
