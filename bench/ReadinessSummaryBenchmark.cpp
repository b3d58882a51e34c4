// One redraw's readiness report of the diagnostics page, with a key stored
// for each of the nine cloud language-model providers in the desktop's
// keyring (the Secret Service, under service names of this program's own),
// beside ten single key lookups in the same keyring. The report reads each
// provider's key once, so it must stay within the time of the ten lookups.

#include "Support/BenchmarkRoot.h"
#include "Support/BenchmarkRun.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Models/ReadinessDiagnosticsSources.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Permissions/PermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velmora;

// Every permission granted, nothing asked.
class GrantedPermissions final : public PermissionSystem {
public:
    // Fixed answers keep the report the same on every machine, whatever the desktop has really
    // granted.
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
    // Reports success without opening a settings window, so a run needs no one at the screen.
    bool openPrivacySettings(const QString&) override { return true; }
};

// The desktop's keyring under service names of this run's own.
KeychainClient isolatedKeyring(const QString& suffix) {
    using Query = KeychainClient::Query;
    // The lambdas below capture this client and the suffix by value, so the returned client stays
    // usable after this function's locals are gone.
    const KeychainClient live = SecretServiceKeychain::client();
    // Takes the query by value, so the caller's own query keeps its plain service name. A service
    // "x" reaches the keyring as "x.bench." plus the run's UUID. Lookup, add and delete must all
    // go through here: a delete without the suffix would address the user's real items, and a
    // lookup without it would miss the stored ones.
    const auto scoped = [suffix](Query query) {
        query.service += suffix;
        return query;
    };
    KeychainClient client;
    client.copyMatching = [live, scoped](const Query& query, std::optional<QByteArray>& result) {
        return live.copyMatching(scoped(query), result);
    };
    client.add = [live, scoped](const Query& query, const QByteArray& secret) {
        return live.add(scoped(query), secret);
    };
    client.deleteItem = [live, scoped](const Query& query) {
        return live.deleteItem(scoped(query));
    };
    return client;
}

// The objects the page reads, over a temporary folder and the keyring.
struct Setup {
    // Members are built in declaration order and destroyed in reverse, and several depend on that:
    // the folder must exist before the settings path is taken from it, the suffix before the
    // keyring is wrapped, and the clocks before what receives them.
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("settings.json")));
    // A fresh UUID for each run keeps two runs, or a run after one that was killed, from meeting
    // each other's keys.
    const QString suffix =
        QStringLiteral(".bench.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    APIKeyManager keys{isolatedKeyring(suffix), AppPreferences(defaults)};
    BootTimeClock clock;
    std::unique_ptr<WhisperModelManager> models;
    DiagnosticsStore diagnostics{defaults};
    BootTimeClock libraryClock;
    std::shared_ptr<RetainedRecordingStore> retained;
    std::unique_ptr<TranscriptionHistoryManager> history;
    const AppInstallContext installContext{QStringLiteral("/usr/bin/dantrel"), QDir::homePath()};
    BootTimeClock machineClock;
    PermissionsManager permissions{defaults, installContext, std::make_shared<GrantedPermissions>(),
                                   machineClock};
    ModeManager modes{defaults};
    AIEnhancementProviderHealth health{clock};
    RunningNotesStore notes{FileOperations::standard(),
                            folder.filePath(QStringLiteral("Notes")).toStdString()};
    // The program's own services for what the state is not handed here.
    std::unique_ptr<ApplicationServices> root;
    // Declared after the services it is given by pointer or reference, so it is destroyed before
    // them.
    std::unique_ptr<AppState> state;
    // Counts only the keys the keyring accepted; the report's benchmark refuses to run unless it
    // is nine.
    int storedKeys = 0;

    Setup() {
        const std::filesystem::path support =
            folder.filePath(QStringLiteral("Support")).toStdString();
        WhisperModelManager::Environment modelEnvironment;
        modelEnvironment.defaults = defaults;
        modelEnvironment.modelsDirectory = folder.filePath(QStringLiteral("Models"));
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
        root = dantrel::bench::benchmarkRoot(defaults);
        // Starts from the program's own services and then replaces those the report also reads, so
        // the state and sources() work on the same managers.
        AppState::Environment environment = root->stateServices();
        environment.modelManager = models.get();
        environment.diagnosticsStore = &diagnostics;
        environment.permissionsManager = &permissions;
        environment.apiKeyManager = &keys;
        // Hands back a null capture, so no audio device is opened.
        environment.makeAudioCapture = [](AudioCaptureManager::LevelCallback) {
            return std::unique_ptr<AudioCaptureManager>();
        };
        environment.playSound = [](SoundEffect) {
        };
        state = std::make_unique<AppState>(AppPreferences(defaults), retained, *history,
                                           std::move(environment));
        state->setSelectedBackend(TranscriptionBackend::cloudOpenAI);
        for (const AIProvider provider : allAIProviders) {
            // The requirement is tested first, so a provider that needs no key is neither written
            // nor counted. Each key ends in its provider's raw value and so differs from the
            // others.
            if (requiresAPIKey(provider) &&
                keys.setAIAPIKey(QStringLiteral("sk-bench-") + toRawValue(provider), provider)) {
                ++storedKeys;
            }
        }
    }
    // The body runs before any member is destroyed, so the key manager and its scoped keyring are
    // still there. It goes through all providers, including those the constructor skipped.
    ~Setup() {
        for (const AIProvider provider : allAIProviders) {
            keys.setAIAPIKey(QString(), provider);
        }
    }

    ReadinessDiagnosticsSources sources() {
        return {*state, *models, permissions, modes,         *history, AppPreferences(defaults),
                keys,   health,  notes,       installContext};
    }
};

Setup& setup() {
    // Built once, on the first call, and shared by both benchmarks, so the keys are stored a
    // single time.
    static Setup shared;
    return shared;
}

void readinessReportWithNineStoredKeys(benchmark::State& state) {
    Setup& bench = setup();
    // With fewer keys stored, the report would no longer be the nine-key case that the ten lookups
    // are meant to bound, so the run is marked as failed before the timed loop.
    if (bench.storedKeys != 9) {
        state.SkipWithError("the keyring did not take the nine keys");
        return;
    }
    // Made outside the loop, as is the empty storage snapshot, so only the summary itself is
    // timed.
    const ReadinessDiagnosticsSources sources = bench.sources();
    const VelmoraDataUsageSnapshot storage{};
    for (auto _ : state) {
        const ReadinessDiagnosticsSummary summary = sources.summary(storage);
        benchmark::DoNotOptimize(summary);
    }
}
// Wall time is what counts here: the keyring answers from another process, and the wait for it
// would not show in this process's CPU time.
BENCHMARK(readinessReportWithNineStoredKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

void tenSingleKeyLookups(benchmark::State& state) {
    Setup& bench = setup();
    for (auto _ : state) {
        // One iteration is all ten lookups, so its time compares directly with one whole report.
        // If a lookup took 2 ms, the limit would be 20 ms: 18 ms for the report's nine reads and 2
        // ms for everything else in it.
        for (int lookup = 0; lookup < 10; ++lookup) {
            const std::optional<QString> key = bench.keys.getAIAPIKey(AIProvider::openAI);
            benchmark::DoNotOptimize(key);
        }
    }
}
BENCHMARK(tenSingleKeyLookups)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is constructed, since that is when Qt picks its platform
    // plugin; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Returning here comes before setup(), so a refused command line leaves the keyring untouched.
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    // Silences only the info level of these categories; warnings still get through.
    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.*.info=false"));
    // Builds the shared objects now, once the application exists, so that neither benchmark pays
    // for it in its first iteration.
    setup();
    return dantrel::bench::BenchmarkRun::runSelected();
}
