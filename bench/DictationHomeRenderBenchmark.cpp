// The Dictation home of a long-used installation: a Library of 100,000
// records behind the statistics card. A change of the recording state or
// of the last text redraws the home, statistics included; drawn off screen,
// each must fit one 60 Hz frame (16 ms).

#include "Support/BenchmarkRoot.h"
#include "Support/BenchmarkRun.h"
#include "Velmora/Design/DesignSystem.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Home/MainWindowHomeView.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Permissions/PermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velmora;

// 10k records in a smoke run.
const int recordCount = dantrel::bench::BenchmarkRun::measuredOrSmoke(100'000, 10'000);

// Every permission granted, nothing asked.
class GrantedPermissions final : public PermissionSystem {
public:
    MicrophoneAuthorization microphoneAuthorization() override {
        return MicrophoneAuthorization::authorized;
    }
    QCoro::Task<bool> requestMicrophoneAccess() override { co_return true; }
    bool isAccessibilityTrusted() override { return true; }
    void promptForAccessibilityTrust() override {}
    bool isListenEventAccessGranted() override { return true; }
    bool requestListenEventAccess() override { return true; }
    bool isScreenCaptureAccessGranted() override { return true; }
    bool requestScreenCaptureAccess() override { return true; }
    bool openPrivacySettings(const QString&) override { return true; }
};

QTemporaryDir& folder() {
    static QTemporaryDir directory;
    return directory;
}

// A saved store of 100,000 dictations of 30 words.
std::filesystem::path writeLibrary() {
    const std::filesystem::path support =
        folder().filePath(QStringLiteral("Support")).toStdString();
    QDir().mkpath(QString::fromStdString(support.string()));
    const std::filesystem::path file = support / "VelmoraHistory.store";
    SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file.string()));
    VelmoraMigrationPlan::migrate(database);
    const QString text =
        QStringLiteral("send the revised budget to priya before thursday and ask whether the "
                       "venue deposit has cleared so we can book the caterer for the launch "
                       "dinner next month please");
    database.inTransaction([&] {
        for (int number = 0; number < recordCount; ++number) {
            TranscriptionRecordTable::insert(
                database, TranscriptionRecord::make(
                              text, std::nullopt, QStringLiteral("en"), 12.0,
                              QStringLiteral("Local (whisper.cpp)"), QStringLiteral("ggml-base.en"),
                              std::nullopt, TranscriptQualityState::good, std::nullopt,
                              std::nullopt, QStringLiteral("Voice"), false,
                              QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc())
                                  .addSecs(qint64(number) * 60)));
        }
    });
    return support;
}

// The home over its services, in a window of the default size.
struct Home {
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder().filePath(QStringLiteral("settings.json")));
    BootTimeClock clock;
    std::unique_ptr<WhisperModelManager> models;
    DiagnosticsStore diagnostics{defaults};
    BootTimeClock libraryClock;
    std::shared_ptr<RetainedRecordingStore> retained;
    std::unique_ptr<TranscriptionHistoryManager> history;
    BootTimeClock machineClock;
    PermissionsManager permissions{
        defaults, AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath()),
        std::make_shared<GrantedPermissions>(), machineClock};
    ModeManager modes{defaults};
    // The program's own services for what the state is not handed here.
    std::unique_ptr<ApplicationServices> root;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindowHomeView> view;

    Home() {
        const std::filesystem::path support = writeLibrary();
        WhisperModelManager::Environment modelEnvironment;
        modelEnvironment.defaults = defaults;
        modelEnvironment.modelsDirectory = folder().filePath(QStringLiteral("Models"));
        modelEnvironment.clock = &clock;
        models = std::make_unique<WhisperModelManager>(modelEnvironment);
        retained = std::make_shared<RetainedRecordingStore>(FileOperations::standard(),
                                                            support / "RetainedRecordings",
                                                            [] { return std::nullopt; });
        TranscriptionHistoryManager::Dependencies library{.clock = libraryClock};
        library.fileOperations = FileOperations::standard();
        library.retainedRecordingStore = retained;
        library.dataLocations = VelmoraDataLocations::make(support, FileOperations::standard());
        library.learnCorrection = [](const QString&, const QString&) {
        };
        history = std::make_unique<TranscriptionHistoryManager>(std::move(library));
        root = dantrel::bench::benchmarkRoot(defaults, &machineClock);
        AppState::Environment environment = root->stateServices();
        environment.modelManager = models.get();
        environment.diagnosticsStore = &diagnostics;
        environment.permissionsManager = &permissions;
        environment.makeAudioCapture = [](AudioCaptureManager::LevelCallback) {
            return std::unique_ptr<AudioCaptureManager>();
        };
        environment.playSound = [](SoundEffect) {
        };
        state = std::make_unique<AppState>(AppPreferences(defaults), retained, *history,
                                           std::move(environment));
        state->setSelectedBackend(TranscriptionBackend::cloudOpenAI);
        view = std::make_unique<MainWindowHomeView>(MainWindowHomeView::Environment{
            .appState = *state,
            .modelManager = *models,
            .permissions = permissions,
            .history = *history,
            .modeManager = modes,
            .installContext =
                AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath()),
            .defaults = defaults,
            .navigation = NavigationEnvironment{},
            .onRecord = {},
            .onResumeRecording = {},
            .clock = machineClock,
            .reduceMotion = true,
            .desktop = DesktopActions::standard(),
        });
        view->resize(860, 900);
        view->show();
        QCoreApplication::processEvents();
    }
};

// The home, built by the first benchmark that asks for it. Its widgets must
// go before the application does: main lets it go once the benchmarks ran.
std::unique_ptr<Home>& builtHome() {
    static std::unique_ptr<Home> built;
    return built;
}

Home& home() {
    std::unique_ptr<Home>& built = builtHome();
    if (!built) {
        built = std::make_unique<Home>();
    }
    return *built;
}

void renderAfter(benchmark::State& benchmarkState, const std::function<void(int)>& change) {
    Home& bench = home();
    if (bench.history->totalRecordings() != recordCount) {
        benchmarkState.SkipWithError("the library did not load every record");
        return;
    }
    QImage frame(bench.view->size(), QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (auto _ : benchmarkState) {
        change(n++);
        QCoreApplication::sendPostedEvents();
        bench.view->render(&frame);
    }
    benchmarkState.counters["frame budget ms"] = 1000.0 / 60.0;
}

void BM_HomeRedrawOnRecordingStateChange(benchmark::State& benchmarkState) {
    renderAfter(benchmarkState, [](int n) {
        home().state->setRecordingState(n % 2 == 0 ? RecordingState::recording()
                                                   : RecordingState::idle());
    });
}
BENCHMARK(BM_HomeRedrawOnRecordingStateChange)->Unit(benchmark::kMillisecond);

void BM_HomeRedrawOnLastTextChange(benchmark::State& benchmarkState) {
    renderAfter(benchmarkState, [](int n) {
        home().state->setLastTranscription(
            QStringLiteral("Dictation number %1: ship the launch notes to the team.").arg(n));
    });
}
BENCHMARK(BM_HomeRedrawOnLastTextChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Widgets drawn into an off-screen backing store need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyDesignSystem(application);
    const int status = dantrel::bench::BenchmarkRun::main(argc, argv);
    builtHome().reset();
    return status;
}
