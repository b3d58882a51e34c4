// What the program itself adds to a dictation, on real parts under the test
// services (PulseAudio, an X server):
//
// - BM_StopToPaste/<road>: stopRecording() of a five-second recording until
//   the road reports the paste chord sent, minus the engine's own
//   transcribe time and the 50 ms insertion delay (manual time, median of 20
//   in "overhead_median_ms"; target at most 30 ms), split into the stages
//   before the engine (capture close, validation, prompt), after it until
//   "Inserting text…" (spoken commands, clean-up, routing) and the
//   delivery. The roads:
//   - X11: XTest into another application's X11 window in front (a paste
//     target in a second process), the X11 clipboard;
//   - WaylandVirtualKeyboard: a headless sway of the benchmark's own, a
//     native Wayland window in front, the data-control clipboard;
//   - RemoteDesktopPortal: the real portal frontend on a bus of the
//     benchmark's own with the tests' RemoteDesktop backend (its session is
//     started at the first dictation and kept), the X11 clipboard;
//   - X11RealBaseEn: the X11 road with the test cache's real base.en
//     weights, five seconds of espeak-ng dictation in place of the tone
//     (needs the cache: ctest's RealSpeechWeights fixture fills it);
//   - Interleaved: the first three one after another in each of their six
//     orders, with the X11 road's figures after each other road (target
//     within 12 ms after any of them);
// - BM_DirectWhisperFull: whisper_full on the same five seconds and model,
//   for scale beside the engine's time;
// - BM_StartToFirstBuffer: startRecording() until the sound server's first
//   captured buffer (target at most 150 ms), from a live source: a sine
//   source stands in for the microphone, because a null sink's monitor only
//   starts flowing after its idle period (up to two seconds, with any
//   client).
//
// The model is the test tree's generated one (it hears " hello"), but for
// the real-weights road.

#include "Support/BenchmarkRoot.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/Desktop/FakeRemoteDesktopBackend.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/Desktop/PasteTargetWindow.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/GgmlWhisperModelWriter.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/SpokenPassage.h"
#include "Support/Wayland/HeadlessSway.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Dictation/DictationRecording.h"
#include "VelmoraCore/Dictation/LiveTranscriptionModeCoordinator.h"
#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEngineChoice.h"
#include "VelmoraCore/Engines/TranscriptionAudioSampleReader.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperLog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/RemoteDesktopPortalRoad.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Platform/Wayland/WaylandConnection.h"
#include "VelmoraCore/Platform/Wayland/WaylandDataControlPasteboard.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboardRoad.h"
#include "VelmoraCore/Platform/X11/X11KeystrokeRoad.h"
#include "VelmoraCore/Platform/X11/X11TargetWindows.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/Text/Insertion/KeystrokeRoadChooser.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"
#include "VelmoraCoreTests/Audio/Files/ScriptedInputHardware.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <whisper.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(benchDeliveryLog, "dantrel.bench.delivery")

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double insertionDelayMs = 50.0;
constexpr int captureRate = 48000;
constexpr double clipSeconds = 5.0;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

std::filesystem::path modelFile() {
    static const std::filesystem::path path = [] {
        QDir().mkpath(folder().filePath(QStringLiteral("Models")));
        const std::filesystem::path written =
            folder()
                .filePath(QStringLiteral("Models/") +
                          WhisperModelCatalog::model(QStringLiteral("ggml-base"))->name)
                .toStdString();
        dantrel::test::GgmlWhisperModelWriter().write(written);
        return written;
    }();
    return path;
}

// The folder of the generated model.
QString generatedModels() {
    modelFile();
    return folder().filePath(QStringLiteral("Models"));
}

// A models folder of its own with the test cache's base.en weights linked
// in; empty, with the missing file named in error, without them.
QString realBaseEnModels(QString& error) {
    const QString weights =
        dantrel::test::RealSpeechCache::whisperModel(QStringLiteral("ggml-base.en"));
    error = dantrel::test::RealSpeechCache::missing({weights});
    if (!error.isEmpty()) {
        return {};
    }
    const QString models = folder().filePath(QStringLiteral("RealModels"));
    QDir().mkpath(models);
    QFile::link(weights, models + QStringLiteral("/") +
                             WhisperModelCatalog::model(QStringLiteral("ggml-base.en"))->name);
    return models;
}

// Five seconds of a 440 Hz tone at the capture rate.
QList<float> toneRecording() {
    QList<float> samples(qsizetype(clipSeconds * captureRate));
    for (qsizetype index = 0; index < samples.size(); ++index) {
        samples[index] = 0.4F * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 *
                                                            double(index) / captureRate));
    }
    return samples;
}

// Five seconds of espeak-ng dictation at the capture rate; empty, with the
// reason in error, when it could not be spoken.
QList<float> spokenRecording(QString& error) {
    const QString spoken = folder().filePath(QStringLiteral("spoken.wav"));
    const QString captured = folder().filePath(QStringLiteral("spoken-capture-rate.wav"));
    if (!dantrel::test::SpokenPassage::fill(clipSeconds, spoken, error)) {
        return {};
    }
    try {
        dantrel::bench::run({"sox", spoken.toStdString(), "-r", std::to_string(captureRate),
                             captured.toStdString()});
        const std::vector<float> samples =
            TranscriptionAudioSampleReader::readMonoSamples(captured.toStdString()).samples;
        return QList<float>(samples.begin(), samples.end());
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
        return {};
    }
}

AudioPCMBuffer bufferAt(const QList<float>& recording, qsizetype offset) {
    QList<float> samples = recording.mid(offset, AudioCaptureManager::tapBufferFrames);
    samples.resize(AudioCaptureManager::tapBufferFrames, 0.0F);
    return AudioPCMBuffer::fromChannels(captureRate, {samples});
}

void runEventLoopUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done() && Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// An engine that times the local Whisper engine it wraps.
class TimedEngine final : public TranscriptionEngine {
public:
    TimedEngine(std::unique_ptr<TranscriptionEngine> engine, Clock::time_point& started,
                Clock::time_point& ended)
        : engine_(std::move(engine)), started_(started), ended_(ended) {}

    using TranscriptionEngine::transcribe;
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stop) override {
        started_ = Clock::now();
        QCoro::Task<TranscriptionResult> running =
            engine_->transcribe(std::move(audioFile), std::move(language), stop);
        TranscriptionResult result = co_await std::move(running);
        ended_ = Clock::now();
        co_return result;
    }

private:
    std::unique_ptr<TranscriptionEngine> engine_;
    Clock::time_point& started_;
    Clock::time_point& ended_;
};

// A keystroke road that notes when it reported a keystroke sent.
class TimedKeystrokeRoad final : public KeystrokeRoad {
public:
    TimedKeystrokeRoad(std::shared_ptr<KeystrokeRoad> road, std::optional<Clock::time_point>& sent)
        : road_(std::move(road)), sent_(sent) {}

    KeystrokeRoadKind kind() const override { return road_->kind(); }
    bool isOffered() const override { return road_->isOffered(); }
    void send(SyntheticKeystroke keystroke, Completion done) override {
        road_->send(keystroke, [this, done = std::move(done)](Outcome outcome) {
            if (outcome == Outcome::sent) {
                sent_ = Clock::now();
            }
            done(outcome);
        });
    }

private:
    std::shared_ptr<KeystrokeRoad> road_;
    std::optional<Clock::time_point>& sent_;
};

// The services of one application state over the temporary folder.
struct Workbench {
    BootTimeClock machineClock;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder().filePath(QStringLiteral("settings.json")));
    AppPreferences preferences{defaults};
    BootTimeClock clock;
    std::unique_ptr<WhisperModelManager> models;
    DiagnosticsStore diagnostics{defaults};
    BootTimeClock libraryClock;
    std::shared_ptr<RetainedRecordingStore> retained;
    std::unique_ptr<TranscriptionHistoryManager> history;
    std::unique_ptr<TextInsertionService> insertion;
    std::shared_ptr<SerialDispatchQueue> writeQueue =
        std::make_shared<SerialDispatchQueue>(QStringLiteral("bench.dictation.write"));
    std::shared_ptr<SerialDispatchQueue> teardownQueue =
        std::make_shared<SerialDispatchQueue>(QStringLiteral("bench.dictation.teardown"));
    std::optional<Clock::time_point> pasted;
    // The program's own services for what the state is not handed here.
    std::unique_ptr<ApplicationServices> root;

    // Delivers with the X11 clipboard and XTest, decoding with the model in
    // modelsDirectory.
    explicit Workbench(QString modelsDirectory = generatedModels())
        : Workbench(std::make_shared<QtClipboardPasteboard>(), std::make_shared<X11KeystrokeRoad>(),
                    true, std::move(modelsDirectory)) {}
    // Delivers with pasteboard and road (timed); focusedWindowIsX11 is what
    // the desktop says of the window in front.
    Workbench(std::shared_ptr<Pasteboard> pasteboard, std::shared_ptr<KeystrokeRoad> road,
              bool focusedWindowIsX11, QString modelsDirectory = generatedModels()) {
        WhisperModelManager::Environment modelEnvironment;
        modelEnvironment.defaults = defaults;
        modelEnvironment.modelsDirectory = std::move(modelsDirectory);
        modelEnvironment.clock = &clock;
        modelEnvironment.machine =
            SystemCapabilityProfile{.isAppleSilicon = true, .memoryGB = 8, .logicalCPUCount = 8};
        models = std::make_unique<WhisperModelManager>(modelEnvironment);
        models->loadAvailableModels();
        const std::filesystem::path support =
            folder().filePath(QStringLiteral("Support")).toStdString();
        retained = std::make_shared<RetainedRecordingStore>(FileOperations::standard(),
                                                            support / "RetainedRecordings",
                                                            [] { return std::nullopt; });
        TranscriptionHistoryManager::Dependencies library{.clock = libraryClock};
        library.fileOperations = FileOperations::standard();
        library.store = LibraryStore::openPersistent(support / "VelmoraHistory.store",
                                                     *FileOperations::standard())
                            .store;
        library.retainedRecordingStore = retained;
        library.dataLocations = VelmoraDataLocations::make(support, FileOperations::standard());
        library.learnCorrection = [](const QString&, const QString&) {
        };
        history = std::make_unique<TranscriptionHistoryManager>(std::move(library));
        TextInsertionService::Operations delivery = TextInsertionService::operationsFor(
            std::move(pasteboard),
            std::make_shared<KeystrokeRoadChooser>(std::vector<std::shared_ptr<KeystrokeRoad>>{
                std::make_shared<TimedKeystrokeRoad>(std::move(road), pasted)}),
            std::make_shared<X11TargetWindows>());
        delivery.focusedWindowIsX11 = [focusedWindowIsX11] {
            return focusedWindowIsX11;
        };
        insertion =
            std::make_unique<TextInsertionService>(std::move(delivery), machineClock, defaults);
        root = dantrel::bench::benchmarkRoot(defaults, &machineClock);
    }

    AppState::Environment environment(AudioCaptureManager::Environment capture) {
        AppState::Environment environment = root->stateServices();
        environment.modelManager = models.get();
        environment.diagnosticsStore = &diagnostics;
        environment.textInsertionService = insertion.get();
        environment.isApplicationActive = [] {
            return true;
        };
        // The keystroke is sent whether or not the display offers XTest:
        // what is measured is the road to it.
        environment.accessibilityTrusted = [] {
            return true;
        };
        environment.playSound = [](SoundEffect) {
        };
        environment.makeAudioCapture = [this, capture](AudioCaptureManager::LevelCallback onLevel) {
            return std::make_unique<AudioCaptureManager>(
                std::move(onLevel), AudioCaptureManager::StreamingCallback{}, teardownQueue,
                std::function<void()>(), writeQueue, capture);
        };
        return environment;
    }
};

// What the program added to one dictation, in milliseconds: in all, and
// the stages before the engine, after it until "Inserting text…" and the
// delivery; the engine's own time beside them.
struct StopToPasteSample {
    double overhead = 0.0;
    double beforeEngine = 0.0;
    double routing = 0.0;
    double delivery = 0.0;
    double engine = 0.0;
};

// An application state that dictates the recording (at the capture rate)
// into whatever its workbench delivers to, once per call.
class StopToPasteRun {
public:
    explicit StopToPasteRun(Workbench& bench, QList<float> recording = toneRecording())
        : bench_(bench)
        , recording_(std::move(recording))
        , state_(bench.preferences, bench.retained, *bench.history,
                 bench.environment(AudioCaptureManager::Environment{
                     .makeEngine = hardware_->makeEngine(),
                     .listInputSources = [] { return QList<AudioInputSourceDevice>{}; },
                     .readDefaultInputDeviceID = [] { return std::optional<quint32>(); },
                     .defaults = bench.defaults,
                     .clock = &bench.machineClock,
                     .sleepWatcher = nullptr,
                     .notificationCenter = nullptr,
                     .watchHardware = {},
                 })) {
        state_.engineChoice().transcriptionEngineOverride = [this] {
            return std::make_unique<TimedEngine>(
                std::make_unique<WhisperLocalEngine>(
                    std::nullopt,
                    WhisperLocalEngine::Environment{.modelManager = bench_.models.get(),
                                                    .defaults = bench_.defaults,
                                                    .clock = &bench_.clock}),
                engineStarted_, engineEnded_);
        };
        QObject::connect(&state_, &AppState::processingStageChanged, &state_, [this] {
            if (state_.processingStage() == LiveTranscriptionModeCoordinator::insertingTextStage) {
                inserting_ = Clock::now();
            }
        });
    }

    // One dictation from its start to the paste chord sent; none, with the
    // reason in failure, when it did not start or was not pasted.
    std::optional<StopToPasteSample> dictate(std::string& failure) {
        state_.startRecording();
        runEventLoopUntil([&] { return state_.recordingState() == RecordingState::recording(); });
        if (state_.recordingState() != RecordingState::recording()) {
            failure = "the recording did not start";
            return std::nullopt;
        }
        for (qsizetype offset = 0; offset < recording_.size();
             offset += AudioCaptureManager::tapBufferFrames) {
            hardware_->deliver(bufferAt(recording_, offset));
        }
        bench_.writeQueue->sync([] {});
        bench_.pasted.reset();
        inserting_.reset();

        const Clock::time_point stopped = Clock::now();
        state_.stopRecording();
        runEventLoopUntil([&] {
            return bench_.pasted.has_value() ||
                   state_.recordingState().stateCase() == RecordingState::Case::error;
        });
        if (!bench_.pasted || !inserting_) {
            const std::optional<RecordingFailure>& recordingFailure =
                state_.recordingState().failure();
            failure =
                "the dictation was not pasted: state " +
                std::to_string(int(state_.recordingState().stateCase())) + " " +
                (recordingFailure ? recordingFailure->message().toStdString() : std::string()) +
                " title " + state_.completionTitle().toStdString();
            return std::nullopt;
        }
        const double total = Milliseconds(*bench_.pasted - stopped).count();
        const double engine = Milliseconds(engineEnded_ - engineStarted_).count();
        return StopToPasteSample{
            .overhead = total - engine - insertionDelayMs,
            .beforeEngine = Milliseconds(engineStarted_ - stopped).count(),
            .routing = Milliseconds(*inserting_ - engineEnded_).count(),
            .delivery = Milliseconds(*bench_.pasted - *inserting_).count() - insertionDelayMs,
            .engine = engine,
        };
    }

private:
    Workbench& bench_;
    const QList<float> recording_;
    const std::shared_ptr<test::ScriptedInputHardware> hardware_ =
        std::make_shared<test::ScriptedInputHardware>();
    AppState state_;
    Clock::time_point engineStarted_;
    Clock::time_point engineEnded_;
    std::optional<Clock::time_point> inserting_;
};

// The samples of one road, reported as medians (and the overhead's
// largest) under counters that start with prefix.
class StopToPasteFigures {
public:
    void add(const StopToPasteSample& sample) { samples_.push_back(sample); }

    void report(benchmark::State& benchmarkState, const std::string& prefix = {}) const {
        const auto medianOf = [this](double StopToPasteSample::*stage) {
            std::vector<double> values;
            for (const StopToPasteSample& sample : samples_) {
                values.push_back(sample.*stage);
            }
            return median(std::move(values));
        };
        benchmarkState.counters[prefix + "overhead_median_ms"] = medianOverhead();
        benchmarkState.counters[prefix + "before_engine_median_ms"] =
            medianOf(&StopToPasteSample::beforeEngine);
        benchmarkState.counters[prefix + "routing_median_ms"] =
            medianOf(&StopToPasteSample::routing);
        benchmarkState.counters[prefix + "delivery_median_ms"] =
            medianOf(&StopToPasteSample::delivery);
        benchmarkState.counters[prefix + "engine_median_ms"] = medianOf(&StopToPasteSample::engine);
        benchmarkState.counters[prefix + "overhead_max_ms"] = largestOverhead();
    }

    double medianOverhead() const {
        std::vector<double> values;
        for (const StopToPasteSample& sample : samples_) {
            values.push_back(sample.overhead);
        }
        return median(std::move(values));
    }

    double largestOverhead() const {
        double largest = 0.0;
        for (const StopToPasteSample& sample : samples_) {
            largest = std::max(largest, sample.overhead);
        }
        return largest;
    }

private:
    std::vector<StopToPasteSample> samples_;
};

// Dictates into whatever bench delivers to, once per iteration, and
// reports the overhead and its stages.
void measureStopToPaste(benchmark::State& benchmarkState, Workbench& bench,
                        const QList<float>& recording = toneRecording()) {
    StopToPasteRun run(bench, recording);
    StopToPasteFigures figures;
    for (auto _ : benchmarkState) {
        std::string failure;
        const std::optional<StopToPasteSample> sample = run.dictate(failure);
        if (!sample) {
            benchmarkState.SkipWithError(failure.c_str());
            return;
        }
        figures.add(*sample);
        benchmarkState.SetIterationTime(sample->overhead / 1000.0);
    }
    figures.report(benchmarkState);
}

// The X11 road: XTest into another application's X11 window, the X11
// clipboard. failure says why the rig could not be made.
struct X11Rig {
    dantrel::test::PasteTargetProcess target{false, QStringLiteral("Notepad")};
    std::string failure;
    std::unique_ptr<Workbench> bench;

    explicit X11Rig(QString modelsDirectory = generatedModels()) {
        if (!target.waitUntilReady() || !target.activate()) {
            failure = "the paste target did not come to the front";
            return;
        }
        bench = std::make_unique<Workbench>(std::move(modelsDirectory));
    }
};

// The Wayland road: a headless sway of the benchmark's own, a native
// Wayland window in front, the data-control clipboard.
struct WaylandRig {
    std::string failure;
    std::unique_ptr<dantrel::test::HeadlessSway> sway;
    std::unique_ptr<dantrel::test::WaylandTestTarget> target;
    BootTimeClock machineClock;
    std::unique_ptr<Workbench> bench;

    WaylandRig() {
        if (!dantrel::test::HeadlessSway::isInstalled()) {
            failure = "sway is not installed";
            return;
        }
        sway = std::make_unique<dantrel::test::HeadlessSway>();
        if (!sway->isRunning()) {
            failure = sway->failure().toStdString();
            return;
        }
        target = std::make_unique<dantrel::test::WaylandTestTarget>(
            *sway, QStringLiteral("org.dantrel.BenchTarget"));
        if (!target->waitUntilFocused()) {
            failure = "the native window did not get the keyboard focus";
            return;
        }
        const auto connection =
            std::make_shared<WaylandConnection>(benchDeliveryLog(), sway->socketPath());
        bench = std::make_unique<Workbench>(
            std::make_shared<WaylandDataControlPasteboard>(connection, benchDeliveryLog()),
            std::make_shared<WaylandVirtualKeyboardRoad>(connection, machineClock,
                                                         benchDeliveryLog()),
            false);
    }
};

// The RemoteDesktop portal road: the real portal frontend on a bus of the
// benchmark's own with the tests' RemoteDesktop backend (its session is
// started at the first dictation and kept), the X11 clipboard.
struct PortalRig {
    test::PrivatePortalBus bus{QStringLiteral("dantrelbench")};
    std::string failure;
    std::unique_ptr<test::FakeRemoteDesktopBackend> backend;
    std::unique_ptr<DesktopPortalFrontend> frontend;
    BootTimeClock machineClock;
    std::unique_ptr<Workbench> bench;

    PortalRig() {
        if (!bus.failure().isEmpty()) {
            failure = bus.failure().toStdString();
            return;
        }
        backend = std::make_unique<test::FakeRemoteDesktopBackend>(bus);
        frontend = std::make_unique<DesktopPortalFrontend>(bus.connect(),
                                                           AppBranding::desktopApplicationId);
        const auto road = std::make_shared<RemoteDesktopPortalRoad>(
            *frontend,
            RemoteDesktopPortalRoad::RestoreTokenStore{[] { return std::optional<QString>(); },
                                                       [](const QString&) {
                                                       }},
            machineClock);
        runEventLoopUntil([&] { return road->isOffered(); });
        if (!road->isOffered()) {
            failure = "the portal offered no RemoteDesktop";
            return;
        }
        bench = std::make_unique<Workbench>(std::make_shared<QtClipboardPasteboard>(), road, false);
    }

    // Every chord it carried reached the backend: four key events each.
    bool receivedChords(std::int64_t dictations) const {
        return backend->keyEvents().size() == std::size_t(4 * dictations);
    }
};

void BM_StopToPaste_X11(benchmark::State& benchmarkState) {
    X11Rig rig;
    if (!rig.bench) {
        benchmarkState.SkipWithError(rig.failure.c_str());
        return;
    }
    measureStopToPaste(benchmarkState, *rig.bench);
}
BENCHMARK(BM_StopToPaste_X11)
    ->Name("BM_StopToPaste/X11")
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_StopToPaste_X11RealBaseEn(benchmark::State& benchmarkState) {
    QString error;
    const QString models = realBaseEnModels(error);
    if (models.isEmpty()) {
        benchmarkState.SkipWithError(error.toStdString().c_str());
        return;
    }
    const QList<float> recording = spokenRecording(error);
    if (recording.isEmpty()) {
        benchmarkState.SkipWithError(error.toStdString().c_str());
        return;
    }
    X11Rig rig(models);
    if (!rig.bench) {
        benchmarkState.SkipWithError(rig.failure.c_str());
        return;
    }
    measureStopToPaste(benchmarkState, *rig.bench, recording);
}
BENCHMARK(BM_StopToPaste_X11RealBaseEn)
    ->Name("BM_StopToPaste/X11RealBaseEn")
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_StopToPaste_WaylandVirtualKeyboard(benchmark::State& benchmarkState) {
    WaylandRig rig;
    if (!rig.bench) {
        benchmarkState.SkipWithError(rig.failure.c_str());
        return;
    }
    measureStopToPaste(benchmarkState, *rig.bench);
    if (!rig.target->waitForPastes(benchmarkState.iterations())) {
        benchmarkState.SkipWithError("the native window did not receive every dictation");
    }
}
BENCHMARK(BM_StopToPaste_WaylandVirtualKeyboard)
    ->Name("BM_StopToPaste/WaylandVirtualKeyboard")
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_StopToPaste_RemoteDesktopPortal(benchmark::State& benchmarkState) {
    PortalRig rig;
    if (!rig.bench) {
        benchmarkState.SkipWithError(rig.failure.c_str());
        return;
    }
    measureStopToPaste(benchmarkState, *rig.bench);
    if (!rig.receivedChords(benchmarkState.iterations())) {
        benchmarkState.SkipWithError("the portal did not receive every paste chord");
    }
}
BENCHMARK(BM_StopToPaste_RemoteDesktopPortal)
    ->Name("BM_StopToPaste/RemoteDesktopPortal")
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The three roads one after another in each of their six orders, one order
// per iteration, so that every road follows every other (the X11 road
// after a Shift+Insert paste, which leaves the text in the PRIMARY
// selection, among them). The portal road pastes with nothing named in
// front, so with Shift+Insert; the X11 road brings its target back first.
// Reported per road as above (counters "x11_", "wayland_", "portal_"),
// with the X11 road's overhead after each other road ("x11_after_portal_"
// and "x11_after_wayland_": median and largest); the iteration's time is
// the three overheads' sum.
void BM_StopToPaste_Interleaved(benchmark::State& benchmarkState) {
    X11Rig x11;
    WaylandRig wayland;
    PortalRig portal;
    for (const std::string* failure : {&x11.failure, &wayland.failure, &portal.failure}) {
        if (!failure->empty()) {
            benchmarkState.SkipWithError(failure->c_str());
            return;
        }
    }
    enum Road { x11Road, waylandRoad, portalRoad };
    static constexpr std::array<const char*, 3> prefixes{"x11_", "wayland_", "portal_"};
    std::array<std::unique_ptr<StopToPasteRun>, 3> runs{
        std::make_unique<StopToPasteRun>(*x11.bench),
        std::make_unique<StopToPasteRun>(*wayland.bench),
        std::make_unique<StopToPasteRun>(*portal.bench)};
    std::array<StopToPasteFigures, 3> figures;
    // The X11 road's overheads by the road that pasted just before it.
    std::array<StopToPasteFigures, 3> x11After;
    std::array<Road, 3> order{x11Road, waylandRoad, portalRoad};
    std::optional<Road> previous;
    std::array<std::int64_t, 3> dictations{};
    bool x11TargetInFront = true;
    // The X11 road needs its target in front, the portal road nothing named
    // there.
    const auto placeTheX11Target = [&](Road road) {
        if (road == x11Road && !x11TargetInFront) {
            x11TargetInFront = x11.target.activate();
            return x11TargetInFront;
        }
        if (road == portalRoad && x11TargetInFront) {
            x11TargetInFront = !x11.target.deactivate();
            return !x11TargetInFront;
        }
        return true;
    };

    for (auto _ : benchmarkState) {
        double overheads = 0.0;
        for (const Road road : order) {
            if (!placeTheX11Target(road)) {
                benchmarkState.SkipWithError("the X11 target did not change places");
                return;
            }
            std::string failure;
            const std::optional<StopToPasteSample> sample = runs[road]->dictate(failure);
            if (!sample) {
                failure = std::string(prefixes[road]) + failure;
                benchmarkState.SkipWithError(failure.c_str());
                return;
            }
            figures[road].add(*sample);
            if (road == x11Road && previous) {
                x11After[*previous].add(*sample);
            }
            ++dictations[road];
            previous = road;
            overheads += sample->overhead;
        }
        benchmarkState.SetIterationTime(overheads / 1000.0);
        std::next_permutation(order.begin(), order.end());
    }
    for (const Road road : {x11Road, waylandRoad, portalRoad}) {
        figures[road].report(benchmarkState, prefixes[road]);
    }
    for (const Road road : {waylandRoad, portalRoad}) {
        const std::string after = std::string("x11_after_") + prefixes[road];
        benchmarkState.counters[after + "overhead_median_ms"] = x11After[road].medianOverhead();
        benchmarkState.counters[after + "overhead_max_ms"] = x11After[road].largestOverhead();
    }
    if (!wayland.target->waitForPastes(dictations[waylandRoad])) {
        benchmarkState.SkipWithError("the native window did not receive every dictation");
    } else if (!portal.receivedChords(dictations[portalRoad])) {
        benchmarkState.SkipWithError("the portal did not receive every paste chord");
    }
}
BENCHMARK(BM_StopToPaste_Interleaved)
    ->Name("BM_StopToPaste/Interleaved")
    ->Iterations(dantrel::bench::BenchmarkRun::measuredOrSmoke<std::int64_t>(12, 6))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The server's default source, for the benchmark's lifetime: a sine
// source that delivers audio as soon as a stream asks for it, like a
// microphone. The previous default comes back afterwards.
class LiveDefaultSource {
public:
    LiveDefaultSource() {
        previous_ = pactl({QStringLiteral("get-default-source")});
        module_ = pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                         QStringLiteral("source_name=dantrel_bench_live"),
                         QStringLiteral("rate=48000"), QStringLiteral("frequency=440")});
        pactl({QStringLiteral("set-default-source"), QStringLiteral("dantrel_bench_live")});
    }
    ~LiveDefaultSource() {
        if (!previous_.isEmpty()) {
            pactl({QStringLiteral("set-default-source"), previous_});
        }
        if (!module_.isEmpty()) {
            pactl({QStringLiteral("unload-module"), module_});
        }
    }
    LiveDefaultSource(const LiveDefaultSource&) = delete;
    LiveDefaultSource& operator=(const LiveDefaultSource&) = delete;

    bool isLoaded() const { return !module_.isEmpty(); }

private:
    static QString pactl(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        if (!process.waitForFinished(10'000) || process.exitCode() != 0) {
            return {};
        }
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    QString previous_;
    QString module_;
};

void BM_StartToFirstBuffer(benchmark::State& benchmarkState) {
    const LiveDefaultSource source;
    if (!source.isLoaded()) {
        benchmarkState.SkipWithError("no sine source could be loaded into the sound server");
        return;
    }
    Workbench bench;
    std::atomic<bool> waiting = false;
    std::atomic<Clock::rep> firstBuffer = 0;
    AppState::Environment environment = bench.environment({});
    environment.makeAudioCapture = [&](AudioCaptureManager::LevelCallback onLevel) {
        AudioCaptureManager::LevelCallback timed =
            [&, onLevel](float level, const std::vector<float>& levels, quint64 generation) {
                if (waiting.exchange(false)) {
                    firstBuffer = Clock::now().time_since_epoch().count();
                }
                onLevel(level, levels, generation);
            };
        return std::make_unique<AudioCaptureManager>(
            std::move(timed), AudioCaptureManager::StreamingCallback{}, bench.teardownQueue,
            std::function<void()>(), bench.writeQueue,
            AudioCaptureManager::Environment{
                .makeEngine = [] { return std::make_unique<PulseInputEngine>(); },
                .listInputSources =
                    [] { return AudioSourceInventory::availableInputSources(PulseDeviceServer()); },
                .readDefaultInputDeviceID =
                    [] { return AudioCaptureManager::defaultInputDeviceID(PulseDeviceServer()); },
                .defaults = bench.defaults,
                .clock = &bench.machineClock,
                .sleepWatcher = nullptr,
                .notificationCenter = nullptr,
                .watchHardware = {},
            });
    };
    AppState state(bench.preferences, bench.retained, *bench.history, std::move(environment));
    std::vector<double> latencies;

    for (auto _ : benchmarkState) {
        firstBuffer = 0;
        waiting = true;
        const Clock::time_point started = Clock::now();
        state.startRecording();
        runEventLoopUntil([&] { return firstBuffer != 0; });
        if (firstBuffer == 0) {
            benchmarkState.SkipWithError("no buffer was captured");
            return;
        }
        const double latency =
            Milliseconds(Clock::time_point(Clock::duration(firstBuffer.load())) - started).count();
        latencies.push_back(latency);
        benchmarkState.SetIterationTime(latency / 1000.0);
        state.cancelRecording(true);
        runEventLoopUntil([&] {
            return state.recording().recordingCleanupTask() &&
                   state.recording().recordingCleanupTask()->isFinished();
        });
    }
    benchmarkState.counters["latency_median_ms"] = median(latencies);
    benchmarkState.counters["latency_max_ms"] =
        latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
}
BENCHMARK(BM_StartToFirstBuffer)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct RawContextDeleter {
    void operator()(whisper_context* context) const { whisper_free(context); }
};

void BM_DirectWhisperFull(benchmark::State& benchmarkState) {
    const std::unique_ptr<whisper_context, RawContextDeleter> context(
        whisper_init_from_file_with_params(modelFile().c_str(), whisper_context_default_params()));
    if (!context) {
        benchmarkState.SkipWithError("whisper.cpp could not load the model");
        return;
    }
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = WhisperDecodingParameters::decodingThreadCount();
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    std::vector<float> samples(std::size_t(clipSeconds * 16000));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        samples[index] = 0.4F * static_cast<float>(
                                    std::sin(2 * std::numbers::pi * 440.0 * double(index) / 16000));
    }
    for (auto _ : benchmarkState) {
        if (whisper_full(context.get(), params, samples.data(), int(samples.size())) != 0) {
            benchmarkState.SkipWithError("whisper_full failed");
            return;
        }
        benchmark::DoNotOptimize(whisper_full_n_segments(context.get()));
    }
}
BENCHMARK(BM_DirectWhisperFull)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    // Settings, data and temporary files of this run stay in its own folder.
    const QByteArray root = velmora::folder().path().toUtf8();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        setenv(variable, root.constData(), 1);
    }
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(dantrel::test::PasteTargetProcess::modeVariable)) {
        dantrel::test::PasteTargetWindow window;
        return window.run();
    }
    velmora::routeWhisperLogging();
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
