// Importing a 1 GB recording as a meeting must never stall the main thread
// for more than 50 ms: the copy into the meeting's folder runs on a worker
// thread while the main thread keeps turning. Measured as the longest gap
// between the ticks of a 5 ms main-thread timer during the import (counter
// "max_stall_ms"), beside `cp` copying the same file into the same folder
// while the main thread only waits (its "max_stall_ms" is the scheduler's
// own jitter on the machine at that moment).
// The transcription step stops at once, so the import's time is the copy's.

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/RunTask.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/MeetingImportCoordinator.h"
#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Summaries/MeetingLanguageModelClient.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dantrel::bench::BenchmarkFolder;

// 1 GiB; 16 MiB in a smoke run.
const std::size_t recordingBytes =
    dantrel::bench::BenchmarkRun::measuredOrSmoke(std::size_t{1} << 30, std::size_t{16} << 20);

// One 1 GB file of varied bytes (no holes for the file system to skip).
class LargeRecording {
public:
    static LargeRecording& shared() {
        static LargeRecording recording;
        return recording;
    }
    const fs::path& file() const { return file_; }
    const fs::path& scratch() const { return scratch_; }

private:
    LargeRecording() : file_(folder_.path() / "recording.m4a"), scratch_(folder_.path() / "out") {
        std::vector<char> block(std::size_t{1} << 20);
        std::ofstream out(file_, std::ios::binary);
        for (std::size_t written = 0; written < recordingBytes; written += block.size()) {
            for (std::size_t index = 0; index < block.size(); index += 64) {
                block[index] = char((written >> 20) + index);
            }
            out.write(block.data(), std::streamsize(block.size()));
        }
        fs::create_directories(scratch_);
    }

    BenchmarkFolder folder_{"meeting-import-bench"};
    fs::path file_;
    fs::path scratch_;
};

// The longest gap between ticks of a short main-thread timer.
class MainThreadStallProbe {
public:
    MainThreadStallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            maxGapMilliseconds_ = std::max(maxGapMilliseconds_, clock_.restart());
        });
        clock_.start();
        timer_.start();
    }
    qint64 maxGapMilliseconds() const { return maxGapMilliseconds_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 maxGapMilliseconds_ = 0;
};

void BM_ImportCopiesA1GBRecording(benchmark::State& state) {
    const LargeRecording& recording = LargeRecording::shared();
    const fs::path meetings = recording.scratch() / "Meetings";
    const std::shared_ptr<velmora::LibraryStore> library = velmora::LibraryStore::openInMemory();
    velmora::BootTimeClock clock;
    velmora::MeetingCaptureStore store(
        {.store = library, .clock = clock, .recoverOrphanedAssets = {}});
    velmora::TranscriptionHistoryManager::Dependencies historyDependencies{.clock = clock};
    historyDependencies.fileOperations = velmora::FileOperations::standard();
    historyDependencies.store = library;
    historyDependencies.learnCorrection = [](const QString&, const QString&) {
    };
    velmora::TranscriptionHistoryManager history(std::move(historyDependencies));
    velmora::AudioFileTranscriptionCoordinator transcription({
        .inspectImportAudio = [](fs::path, std::stop_token)
            -> QCoro::Task<velmora::TranscriptionImportAudioDiagnostics> {
            throw std::runtime_error("measured up to here");
        },
        .transcribeAudio = [](fs::path, std::optional<QString>,
                              std::stop_token) -> QCoro::Task<velmora::TranscriptionResult> {
            co_return velmora::TranscriptionResult();
        },
        .retainAudio = [](const fs::path&) -> std::optional<QString> { return std::nullopt; },
        .cleanupAudio = [](const fs::path&) {},
    });
    // The run stops before the summary and entity stages.
    QNetworkAccessManager network;
    velmora::ProviderHTTPTransport transport(network, clock);
    const velmora::AppPreferences preferences(std::make_shared<velmora::UserDefaultsStore>(
        QString::fromStdString((recording.scratch() / "defaults.json").string())));
    const velmora::CloudProviderConsent consent(preferences);
    const auto languageModel = std::make_shared<const velmora::MeetingLanguageModelClient>(
        transport, preferences.defaultsPointer());
    velmora::MeetingImportCoordinator importer(
        store, history,
        velmora::MeetingAssetStore({.fileOperations = velmora::FileOperations::standard(),
                                    .baseDirectory = meetings,
                                    .storageLimitBytesProvider = {}}),
        transcription, velmora::MeetingSummarizationPipeline(languageModel, consent),
        velmora::MeetingEntityExtractionPipeline(consent, languageModel), {},
        velmora::FileOperations::standard());

    qint64 worstStall = 0;
    for (auto _ : state) {
        MainThreadStallProbe probe;
        try {
            dantrel::test::runTask(importer.importMeeting({.from = recording.file()}));
        } catch (const std::runtime_error&) {
            // The transcription's stop: the copy is done.
        }
        worstStall = std::max(worstStall, probe.maxGapMilliseconds());
        state.PauseTiming();
        fs::remove_all(meetings);
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = double(worstStall);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(recordingBytes));
}
BENCHMARK(BM_ImportCopiesA1GBRecording)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3))
    ->UseRealTime();

void BM_CpCopiesA1GBRecording(benchmark::State& state) {
    const LargeRecording& recording = LargeRecording::shared();
    const fs::path copy = recording.scratch() / "copy.m4a";
    qint64 worstStall = 0;
    for (auto _ : state) {
        // The same probe while the main thread only waits for cp: the
        // scheduler's own jitter on this machine.
        MainThreadStallProbe probe;
        QProcess cp;
        cp.start(QStringLiteral("cp"), {QString::fromStdString(recording.file().string()),
                                        QString::fromStdString(copy.string())});
        QEventLoop loop;
        QObject::connect(&cp, &QProcess::finished, &loop, &QEventLoop::quit);
        if (cp.state() != QProcess::NotRunning) {
            loop.exec();
        }
        if (cp.exitStatus() != QProcess::NormalExit || cp.exitCode() != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        worstStall = std::max(worstStall, probe.maxGapMilliseconds());
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = double(worstStall);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(recordingBytes));
}
BENCHMARK(BM_CpCopiesA1GBRecording)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3))
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Settings and data of this run stay in a folder of its own.
    const BenchmarkFolder home("meeting-import-home");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        setenv(variable, (home.path() / variable).c_str(), 1);
    }
    const QCoreApplication application(argc, argv);
    // The failed imports would log every time.
    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.*=false"));
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
