// A take keeps everything its microphone heard between the start and the
// stop, on a busy machine: on a PulseAudio server and on PipeWire's, each of
// the test's own, with stress-ng on the same cores as the server and the
// capture. Tones played into the microphone at known moments must be in the
// take at their offsets, and the take as long as the recording ran.

#include "Support/EventLoopWait.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivatePipeWireServer.h"
#include "Support/PrivatePulseServer.h"
#include "Support/RunTask.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/SharedCoreLoad.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>
#include <type_traits>
#include <vector>

namespace velmora {
namespace captureUnderLoadTests {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using dantrel::test::SharedCoreLoad;

constexpr int playedRate = 48000;
// Each tone: 60 ms of 1 kHz, one every quarter second.
constexpr double toneSeconds = 0.06;
constexpr double tonePeriod = 0.25;
// Silence before the first tone, in which the take starts.
constexpr double leadIn = 0.6;

// Plays a sound into a sink through a stream of the test's own that holds
// all of it before it starts, so that a busy test never lets it run dry,
// and tells where the playing has got to by the server's clock.
class ServerClockPlayer {
public:
    ServerClockPlayer(const QString& sink, std::vector<float> samples)
        : samples_(std::move(samples)) {
        mainLoop_ = pa_threaded_mainloop_new();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(mainLoop_), "capture under load");
        pa_context_set_state_callback(context_, signal, mainLoop_);
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
        pa_threaded_mainloop_lock(mainLoop_);
        pa_threaded_mainloop_start(mainLoop_);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
               pa_context_get_state(context_) != PA_CONTEXT_READY) {
            pa_threaded_mainloop_wait(mainLoop_);
        }
        if (pa_context_get_state(context_) == PA_CONTEXT_READY) {
            const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, playedRate, 1};
            const auto bytes = static_cast<std::uint32_t>(samples_.size() * sizeof(float));
            const pa_buffer_attr attributes{bytes, bytes, bytes, static_cast<std::uint32_t>(-1),
                                            static_cast<std::uint32_t>(-1)};
            stream_ = pa_stream_new(context_, "tones", &spec, nullptr);
            pa_stream_set_state_callback(stream_, signalStream, mainLoop_);
            const QByteArray device = sink.toUtf8();
            pa_stream_connect_playback(stream_, device.constData(), &attributes,
                                       static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                                      PA_STREAM_AUTO_TIMING_UPDATE),
                                       nullptr, nullptr);
            while (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) &&
                   pa_stream_get_state(stream_) != PA_STREAM_READY) {
                pa_threaded_mainloop_wait(mainLoop_);
            }
            ready_ =
                pa_stream_get_state(stream_) == PA_STREAM_READY &&
                pa_stream_write(stream_, samples_.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) == 0;
        }
        pa_threaded_mainloop_unlock(mainLoop_);
    }
    ~ServerClockPlayer() {
        pa_threaded_mainloop_stop(mainLoop_);
        if (stream_ != nullptr) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_free(mainLoop_);
    }
    ServerClockPlayer(const ServerClockPlayer&) = delete;
    ServerClockPlayer& operator=(const ServerClockPlayer&) = delete;

    bool isReady() const { return ready_; }

    // Seconds of the sound the sink has played so far.
    double playedSeconds() const {
        pa_threaded_mainloop_lock(mainLoop_);
        pa_usec_t played = 0;
        const bool known = pa_stream_get_time(stream_, &played) == 0;
        pa_threaded_mainloop_unlock(mainLoop_);
        return known ? double(played) / 1e6 : 0.0;
    }

private:
    static void signal(pa_context*, void* mainLoop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainLoop), 0);
    }
    static void signalStream(pa_stream*, void* mainLoop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainLoop), 0);
    }

    std::vector<float> samples_;
    pa_threaded_mainloop* mainLoop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool ready_ = false;
};

// Silence with a tone every tonePeriod from leadIn on, for `seconds` in all;
// the tones' starts in seconds.
std::vector<float> tones(double seconds, std::vector<double>& starts) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * playedRate), 0.0F);
    for (double start = leadIn; start + toneSeconds < seconds; start += tonePeriod) {
        starts.push_back(start);
        const auto first = static_cast<std::size_t>(start * playedRate);
        for (std::size_t index = 0; index < std::size_t(toneSeconds * playedRate); ++index) {
            samples[first + index] =
                0.5F * float(std::sin(2 * std::numbers::pi * 1000 * double(index) / playedRate));
        }
    }
    return samples;
}

// Where the tones begin in a 16 kHz take, in seconds: each 2 ms window that
// turns loud after at least 40 ms of quiet.
std::vector<double> toneOnsets(const std::vector<float>& take) {
    constexpr std::size_t window = 32;
    std::vector<double> onsets;
    std::size_t quietWindows = 20;
    for (std::size_t start = 0; start + window <= take.size(); start += window) {
        const bool loud = test::rootMeanSquare(std::span(take).subspan(start, window)) > 0.1F;
        if (loud && quietWindows >= 20) {
            onsets.push_back(double(start) / 16000.0);
        }
        quietWindows = loud ? 0 : quietWindows + 1;
    }
    return onsets;
}

struct TakeFigures {
    double heldSeconds = 0;
    // From the start's return to the stop, and how long the start took.
    double recordedSeconds = 0;
    double startingSeconds = 0;
    // The tones that should be in the take and where each was found (none:
    // missing), relative to where it was played.
    std::vector<std::optional<double>> toneErrors;
};

template <typename Server>
class CaptureUnderLoadTest : public testing::Test {
protected:
    void SetUp() override {
        if (!SharedCoreLoad::isInstalled()) {
            GTEST_SKIP() << "stress-ng is not installed";
        }
        if constexpr (std::is_same_v<Server, dantrel::test::PrivatePipeWireServer>) {
            if (!Server::isInstalled()) {
                GTEST_SKIP() << "pipewire, wireplumber or pipewire-pulse is not installed";
            }
        }
        if constexpr (std::is_same_v<Server, dantrel::test::PrivatePulseServer>) {
            server_ = std::make_unique<Server>(Server::Microphone::theSpeaker);
        } else {
            server_ = std::make_unique<Server>();
        }
        ASSERT_TRUE(server_->isRunning());
        address_ = std::make_unique<dantrel::test::ScopedEnvironmentVariable>(
            "PULSE_SERVER", server_->serverAddress().toUtf8());
        load_ = std::make_unique<SharedCoreLoad>(server_->processIds());
        ASSERT_TRUE(load_->isRunning());
        if constexpr (std::is_same_v<Server, dantrel::test::PrivatePulseServer>) {
            // PulseAudio's null sink renders seconds ahead while nothing asks
            // it for less, and a recording that joins its monitor hears
            // nothing until that block is through; a microphone hears from
            // its stream's first moment. A recording of the test's own keeps
            // the monitor flowing in small fragments, as a microphone does.
            keeper_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QString kept = folder_.filePath(QStringLiteral("keeper.raw"));
            keeper_.start(QStringLiteral("parecord"),
                          {QStringLiteral("--device=") + Server::microphoneName(),
                           QStringLiteral("--latency-msec=20"), QStringLiteral("--raw"), kept});
            ASSERT_TRUE(keeper_.waitForStarted());
            // Half a second of its 16-bit stereo 44.1 kHz: the monitor flows.
            ASSERT_TRUE(runEventLoopUntil([&] { return QFileInfo(kept).size() > 88'200; },
                                          dantrel::test::loadScaled(20s)));
        }
        // Made on the shared cores, with their threads.
        manager_ = std::make_unique<AudioCaptureManager>(
            [](float, const std::vector<float>&, quint64) {},
            std::function<void(const std::vector<float>&)>(),
            std::make_shared<SerialDispatchQueue>(QStringLiteral("test.underLoad.teardown")),
            std::function<void()>(),
            std::make_shared<SerialDispatchQueue>(QStringLiteral("test.underLoad.write")),
            AudioCaptureManager::Environment{
                .makeEngine = [] { return std::make_unique<PulseInputEngine>(); },
                .listInputSources =
                    [] { return AudioSourceInventory::availableInputSources(PulseDeviceServer()); },
                .readDefaultInputDeviceID =
                    [] { return AudioCaptureManager::defaultInputDeviceID(PulseDeviceServer()); },
                .defaults = defaults_,
                .clock = &clock_,
                .sleepWatcher = nullptr,
                .notificationCenter = &center_,
                .watchHardware = {},
            });
    }
    void TearDown() override {
        manager_.reset();
        if (keeper_.state() != QProcess::NotRunning) {
            keeper_.kill();
            keeper_.waitForFinished(10'000);
        }
        load_.reset();
        address_.reset();
        server_.reset();
    }

    // One take of about `seconds`, stopped by the capture's own stop.
    TakeFigures take(double seconds) {
        std::vector<double> starts;
        ServerClockPlayer player(Server::speakerName(), tones(leadIn + seconds + 1.5, starts));
        EXPECT_TRUE(player.isReady());
        EXPECT_TRUE(runEventLoopUntil([&] { return player.playedSeconds() >= leadIn - 0.4; },
                                      dantrel::test::loadScaled(20s)));

        // The take holds the microphone from a moment between the start's
        // call and its return, where the program says the recording started:
        // where the tones were played then by the server's clock, and how
        // long it ran by the machine's (PipeWire's player clock can stand
        // still for a moment).
        const double asked = player.playedSeconds();
        const auto askedAt = std::chrono::steady_clock::now();
        manager_->startCapture();
        const double started = player.playedSeconds();
        const auto startedAt = std::chrono::steady_clock::now();
        EXPECT_TRUE(runEventLoopUntil([&] { return player.playedSeconds() >= started + seconds; },
                                      dantrel::test::loadScaled(60s)));
        const double stopped = player.playedSeconds();
        QCoro::Task<> stopping = manager_->stopCapture();
        const auto stoppedAt = std::chrono::steady_clock::now();
        runTask(std::move(stopping));

        const test::Recording kept = test::readRecording(manager_->lastRecordingURL().value());
        const std::chrono::duration<double> ran = stoppedAt - startedAt;
        const std::chrono::duration<double> starting = startedAt - askedAt;
        TakeFigures figures{
            double(kept.samples.size()) / 16000.0, ran.count(), starting.count(), {}};
        const std::vector<double> onsets = toneOnsets(kept.samples);
        for (const double start : starts) {
            if (start < started + 0.01 || start + toneSeconds > stopped - 0.01) {
                continue;
            }
            // Its offset, as far as the start's moment is known.
            const double earliest = start - started;
            const double latest = start - asked;
            std::optional<double> error;
            for (const double onset : onsets) {
                if (onset > earliest - tonePeriod / 2 && onset < latest + tonePeriod / 2) {
                    error = onset < earliest ? onset - earliest
                            : onset > latest ? onset - latest
                                             : 0.0;
                }
            }
            figures.toneErrors.push_back(error);
        }
        return figures;
    }

    void takesKeepEveryTone(const char* serverName) {
        for (const double seconds : {1.0, 3.0, 8.0}) {
            SCOPED_TRACE(testing::Message() << seconds << " s take");
            const TakeFigures figures = take(seconds);
            double worst = 0; // signed: negative when a tone comes early, the head cut
            int missing = 0;
            for (const std::optional<double>& error : figures.toneErrors) {
                if (!error) {
                    ++missing;
                    continue;
                }
                worst = std::abs(*error) > std::abs(worst) ? *error : worst;
                EXPECT_LE(std::abs(*error), 0.030);
            }
            EXPECT_EQ(missing, 0) << "of " << figures.toneErrors.size() << " tones";
            EXPECT_GE(figures.heldSeconds, figures.recordedSeconds - 0.050);
            EXPECT_LE(figures.heldSeconds,
                      figures.recordedSeconds + figures.startingSeconds + 0.050);
            std::printf("%s, %.0f s take under load: held %.3f s of %.3f s recorded (the start "
                        "took %.3f s); %zu tones, %d missing, worst offset %.1f ms\n",
                        serverName, seconds, figures.heldSeconds, figures.recordedSeconds,
                        figures.startingSeconds, figures.toneErrors.size(), missing, worst * 1000);
        }
    }

    std::unique_ptr<Server> server_;
    std::unique_ptr<dantrel::test::ScopedEnvironmentVariable> address_;
    std::unique_ptr<SharedCoreLoad> load_;
    QProcess keeper_;
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> defaults_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json")));
    BootTimeClock clock_;
    NotificationCenter center_;
    std::unique_ptr<AudioCaptureManager> manager_;
};

using PulseAudioCaptureUnderLoadTest = CaptureUnderLoadTest<dantrel::test::PrivatePulseServer>;
using PipeWireCaptureUnderLoadTest = CaptureUnderLoadTest<dantrel::test::PrivatePipeWireServer>;

TEST_F(PulseAudioCaptureUnderLoadTest, TakesKeepEveryToneFromTheStartToTheStop) {
    takesKeepEveryTone("PulseAudio");
}

TEST_F(PipeWireCaptureUnderLoadTest, TakesKeepEveryToneFromTheStartToTheStop) {
    takesKeepEveryTone("PipeWire");
}

} // namespace captureUnderLoadTests
} // namespace velmora
