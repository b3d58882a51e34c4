// The live meeting recorder's cost per second of audio on both tracks, and
// how soon a stop hands back its closed files.
//
// BM_AppendBothTracks feeds one second of 10 ms buffers (48 kHz stereo system
// audio and 48 kHz mono microphone) through the capture backend: hand-over to
// the sample queue, the lock, the writers and their header updates. "core %"
// is the process CPU time spent per second of audio, as a share of one core;
// the budget is 1 %. BM_PlainSndfile writes the same frames with libsndfile's
// sf_writef_float alone, for comparison.
//
// BM_StopAfterLastBuffer times stopCapture() from the last delivered buffer to
// the completion of its task, both files closed; the budget is 100 ms.

#include "Support/BenchmarkRun.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureBackend.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <vector>

namespace {

using namespace velmora;

constexpr int rate = 48000;
constexpr int bufferFrames = 480; // 10 ms
constexpr int buffersPerSecond = 100;

double processCpuSeconds() {
    timespec reading{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &reading);
    return double(reading.tv_sec) + double(reading.tv_nsec) * 1e-9;
}

MeetingLiveAudioBuffer toneBuffer(std::uint32_t channels, int index) {
    MeetingLiveAudioBuffer buffer{.format = {rate, channels}, .interleavedSamples = {}};
    buffer.interleavedSamples.reserve(std::size_t(bufferFrames) * channels);
    for (int frame = 0; frame < bufferFrames; ++frame) {
        const double time = double(index * bufferFrames + frame) / rate;
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            buffer.interleavedSamples.push_back(
                float(0.3 * std::sin(2 * std::numbers::pi * 440 * time)));
        }
    }
    return buffer;
}

// The source the benchmark feeds by hand.
class BenchSampleSource final : public MeetingLiveSampleSource {
public:
    explicit BenchSampleSource(SamplesHandler& handler) : handler_(handler) {}
    void start(SamplesHandler samples, StopHandler) override { handler_ = std::move(samples); }
    void stop() override { handler_ = nullptr; }

private:
    SamplesHandler& handler_;
};

struct Capture {
    QTemporaryDir folder;
    MeetingLiveCaptureStopNotifier notifier;
    MeetingLiveSampleSource::SamplesHandler deliver;
    std::shared_ptr<PulseMeetingLiveCaptureBackend> backend = PulseMeetingLiveCaptureBackend::make(
        [this](const MeetingLiveCaptureRequest&) -> std::unique_ptr<MeetingLiveSampleSource> {
            return std::make_unique<BenchSampleSource>(deliver);
        },
        notifier);
    std::vector<MeetingLiveAudioBuffer> system;
    std::vector<MeetingLiveAudioBuffer> microphone;

    Capture() {
        for (int index = 0; index < buffersPerSecond; ++index) {
            system.push_back(toneBuffer(2, index));
            microphone.push_back(toneBuffer(1, index));
        }
    }
    void start() {
        QCoro::waitFor(backend->startCapture(
            {.meetingID = QUuid::createUuid(),
             .title = QStringLiteral("Bench"),
             .microphoneAssetURL = folder.filePath(QStringLiteral("mic.wav")).toStdString(),
             .systemAudioAssetURL = folder.filePath(QStringLiteral("system.wav")).toStdString(),
             .startedAt = QDateTime::currentDateTimeUtc(),
             .microphoneConfiguration = {},
             .systemAudioConfiguration = {}}));
    }
    void deliverSecond() {
        for (int index = 0; index < buffersPerSecond; ++index) {
            deliver(MeetingLiveCaptureTrack::systemAudio, system[std::size_t(index)]);
            deliver(MeetingLiveCaptureTrack::microphone, microphone[std::size_t(index)]);
        }
    }
};

void BM_AppendBothTracks(benchmark::State& state) {
    Capture capture;
    capture.start();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        capture.deliverSecond();
    }
    QCoro::waitFor(capture.backend->stopCapture());
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    state.counters["core %"] = 100 * cpuSeconds / double(state.iterations());
}

void BM_PlainSndfile(benchmark::State& state) {
    const QTemporaryDir folder;
    Capture input;
    const auto open = [&](const char* name, int channels) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        return sf_open(folder.filePath(QLatin1String(name)).toUtf8().constData(), SFM_WRITE, &info);
    };
    SNDFILE* system = open("system.wav", 2);
    SNDFILE* microphone = open("mic.wav", 1);
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        for (int index = 0; index < buffersPerSecond; ++index) {
            sf_writef_float(system, input.system[std::size_t(index)].interleavedSamples.data(),
                            bufferFrames);
            sf_writef_float(microphone,
                            input.microphone[std::size_t(index)].interleavedSamples.data(),
                            bufferFrames);
        }
    }
    sf_close(system);
    sf_close(microphone);
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    state.counters["core %"] = 100 * cpuSeconds / double(state.iterations());
}

void BM_StopAfterLastBuffer(benchmark::State& state) {
    Capture capture;
    for (auto _ : state) {
        capture.start();
        capture.deliverSecond();
        const auto lastBuffer = std::chrono::steady_clock::now();
        QCoro::waitFor(capture.backend->stopCapture());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - lastBuffer).count());
    }
}

} // namespace

BENCHMARK(BM_AppendBothTracks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSndfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StopAfterLastBuffer)
    ->UseManualTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(50))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
