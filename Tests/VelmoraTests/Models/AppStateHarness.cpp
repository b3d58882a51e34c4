/*
 * Builds the services an AppState needs over a temporary folder and a private keyring scope, and
 * lends them out. The constructor creates them in dependency order, the use...() methods swap
 * single ones, environment() gathers whatever is current, and makeState() builds the state from
 * that. The state keeps raw pointers into the harness, so services are swapped before it is made
 * and it is destroyed before them; the API key manager is renewed in place instead. Callbacks
 * wired here append to public vectors such as keystrokes, sounds and activations, which tests read
 * afterwards.
 */
#include "AppStateHarness.h"

#include "Support/GgmlWhisperModelWriter.h"
#include "Support/WavFileWriter.h"
#include "Support/X11InsertionOperations.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Contracts/Audio/PulseSource.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Enhancement/AIEnhancementEngine.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Meetings/Capture/DefaultMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Meetings/Presentation/MeetingAvailability.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Platform/Desktop/FreedesktopNotifier.h"
#include "VelmoraCore/Platform/Desktop/LinuxAccessibilityContextSystem.h"
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"
#include "VelmoraCore/Platform/Desktop/SystemBrowser.h"
#include "VelmoraCore/Platform/Pulse/PulseConnection.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Platform/X11/X11InputCapabilities.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Text/Insertion/LiveAccessibilityContextSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velmora::test {

// Keeps nothing but a reference to its path, which must outlive it. The handler lands in the
// path's single slot, so when several monitors are started, report() reaches only the handler
// given last.
class ScriptedNetworkPath::Monitor final : public NetworkPathMonitor {
public:
    explicit Monitor(ScriptedNetworkPath& path) : path_(path) {}
    void start(PathUpdateHandler handler) override { path_.handler_ = std::move(handler); }
    // Only raises the flag: the handler stays in place, so a later report() still calls it and
    // isStarted() stays true. A test can thus deliver a change after cancellation.
    void cancel() override { path_.cancelled_ = true; }

private:
    ScriptedNetworkPath& path_;
};

namespace {

// The desktop's keyring under service names of this harness's own, so test
// programs running side by side never see or delete each other's keys.
KeychainClient isolatedKeychain() {
    using Query = KeychainClient::Query;
    // Drawn once per client and captured by value, so the three operations below agree on it: a
    // key added under "name.<uuid>" is read and deleted under that same name.
    const QString suffix = QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const KeychainClient live = SecretServiceKeychain::client();
    // Takes the query by value, so the suffix goes onto a copy. A caller that reuses its query for
    // a second call does not collect the suffix twice.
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

} // namespace

std::unique_ptr<NetworkPathMonitor> ScriptedNetworkPath::makeMonitor() {
    return std::make_unique<Monitor>(*this);
}

// Members initialise in the order the header declares them, not the order of this list: folder
// comes before defaults, and defaults before preferences, because each is built from the one
// before. Services that need several others are made in the body, where the order of the
// statements matters.
AppStateHarness::AppStateHarness()
    : defaults(
          std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("settings.json"))))
    , preferences(defaults)
    , keychain(isolatedKeychain())
    , writeQueue(std::make_shared<SerialDispatchQueue>(QStringLiteral("test.appState.write")))
    , teardownQueue(
          std::make_shared<SerialDispatchQueue>(QStringLiteral("test.appState.teardown"))) {
    // Set before the diagnostics store is made over the same settings, so the store finds
    // collection switched on from its first read.
    defaults->setBoolean(AppPreferencesKeys::diagnosticsCollectionEnabled, true);
    useModelHub(WhisperModelCatalog::huggingFaceBase());
    parakeetModelsRoot = folder.filePath(QStringLiteral("KestruneModels")).toStdString();
    parakeetModels = std::make_unique<ParakeetModelManager>(
        ParakeetModelManager::Environment{.modelsRoot = parakeetModelsRoot});
    // Has to exist before removeKeys() below, which goes through this optional to delete the cloud
    // keys.
    apiKeys.emplace(keychain, preferences);
    // Starts with an origin where nothing listens, so an account request made by accident fails on
    // this machine instead of reaching a real service.
    useAccountService(LoopbackProviderServer::closedOrigin());
    diagnostics = std::make_unique<DiagnosticsStore>(defaults);
    const std::filesystem::path support = folder.filePath(QStringLiteral("Support")).toStdString();
    retained = std::make_shared<RetainedRecordingStore>(
        FileOperations::standard(), support / "RetainedRecordings", [] { return std::nullopt; });
    libraryFile = support / "VelmoraHistory.store";
    TranscriptionHistoryManager::Dependencies library{.clock = clock};
    library.fileOperations = FileOperations::standard();
    // Only the store is kept from the result; the records that come with it are dropped here.
    // storedRecords() opens the same file again when a test wants them.
    library.store = LibraryStore::openPersistent(libraryFile, *FileOperations::standard()).store;
    library.retainedRecordingStore = retained;
    library.dataLocations = VelmoraDataLocations::make(support, FileOperations::standard());
    // Corrections are accepted and discarded, so editing a transcript in a test teaches nothing to
    // any other service.
    library.learnCorrection = [](const QString&, const QString&) {
    };
    history = std::make_unique<TranscriptionHistoryManager>(std::move(library));
    removeKeys();

    TextInsertionService::Operations delivery = test::x11InsertionOperations(pasteboard);
    // Notes the clipboard text at the moment of the keystroke, which shows what would have been
    // pasted even if the clipboard is restored afterwards. The result is read from the flag on
    // each call, so a test can make pastes fail after the state has been made.
    delivery.simulatePasteHandler = [this] {
        keystrokes.emplace_back(QStringLiteral("Ctrl+V"), pasteboard->string());
        return pasteKeystrokesGoOut;
    };
    // Succeeds whatever pasteKeystrokesGoOut says; that flag governs the paste alone.
    delivery.simulateReturnKeyHandler = [this] {
        keystrokes.emplace_back(QStringLiteral("Return"), pasteboard->string());
        return true;
    };
    // Calls onActive before returning, so the caller's continuation runs while the caller does not
    // yet hold the returned object. The plain QObject is just a handle to own; nothing is pending
    // behind it.
    delivery.activateTarget = [this](const TextInsertionTargetSnapshot& target,
                                     std::function<void()> onActive) -> std::unique_ptr<QObject> {
        activations.push_back(target);
        onActive();
        return std::make_unique<QObject>();
    };
    insertion = std::make_unique<TextInsertionService>(std::move(delivery), clock, defaults);
    contextProvider = std::make_unique<AccessibilityContextProvider>(desktop);
    runningNotes =
        std::make_unique<RunningNotesStore>(FileOperations::standard(), support / "RunningNotes",
                                            [this] { return wallClock().toLocalTime(); });
    // The callback looks permissions up when it is called, not here. That pointer is filled by the
    // next statement, so the callback must not run before the constructor has passed it.
    notifications = std::make_unique<NotificationManager>(
        defaults, std::make_unique<FreedesktopNotifier>(notificationService.serviceName()),
        [this] { permissions->openAccessibilitySettings(); });
    permissions = std::make_unique<PermissionsManager>(
        defaults,
        AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                          CodeSignatureStability::unknown()),
        permissionSystem, clock);
    circuitBreaker = std::make_shared<CloudProviderCircuitBreaker>(5, 60.0, clock);
    MeetingCaptureStore::Dependencies meetings{.clock = clock};
    // Meetings share the history's open store instead of opening the library file a second time,
    // so history must be built first.
    meetings.store = history->libraryStore();
    meetingStore = std::make_unique<MeetingCaptureStore>(std::move(meetings));
    // The backend and the session are given the same stop notifier, so a stop announced by the
    // capture side reaches this session. The permission and source providers are asked at call
    // time and follow later changes to the settings.
    meetingCapture =
        std::make_unique<MeetingLiveCaptureSession>(MeetingLiveCaptureSession::Dependencies{
            .meetingStore = *meetingStore,
            .meetingAssetStore = MeetingAssetStore(preferences, FileOperations::standard()),
            .backend = std::make_shared<DefaultMeetingLiveCaptureBackend>(
                [this] { return PulseMeetingLiveCaptureBackend::make(meetingStopNotifier); }),
            .permissionSummaryProvider = [this] { return permissions->meetingPermissionSummary(); },
            .liveCaptureSupportedProvider =
                [] {
                    return MeetingAvailability::liveCaptureSupported(
                        AppDistributionTarget::channel);
                },
            .audioSourceConfigurationProvider =
                [this](AudioCaptureIntent intent) {
                    return preferences.audioSourceConfiguration(intent);
                },
            .clock = clock,
            .stopNotifier = meetingStopNotifier,
        });
    languageModelTransport = std::make_unique<ProviderHTTPTransport>(languageModelNetwork, clock);
    enhancementHealth = std::make_unique<AIEnhancementProviderHealth>(clock);
    modes = std::make_unique<ModeManager>(defaults);
    agentExecutor = std::make_unique<AgentExecutor>(
        [this](AgentProcessRequest request) {
            // Recorded as a copy before the next line moves the request into the process
            // operation; the other way round, the list would hold a moved-from request.
            agentProcesses.push_back(request);
            return AgentExecutor::makeProcessOperation(std::move(request), clock);
        },
        [this](QUrl url) -> QCoro::Task<bool> {
            openedAddresses.push_back(std::move(url));
            co_return true;
        },
        folder.path());
}

// The state goes first because it points at the services and could still use the keys removed
// next. The explicit cleanup is needed because keyring entries live outside the temporary folder
// and would remain after it is deleted. Account entries are cleared separately, since removeKeys()
// covers only provider keys.
AppStateHarness::~AppStateHarness() {
    state.reset();
    removeKeys();
    AccountKeychainStore(keychain).clear();
}

// Destroys the previous account manager. A state made earlier would still hold the pointer
// environment() took from it, which is why this comes before makeState().
void AppStateHarness::useAccountService(const QString& origin) {
    accounts = std::make_unique<AccountManager>(
        AccountKeychainStore(keychain), preferences, accountTransport, clock, QUrl(origin),
        AccountManager::SignInEnvironment{.openBrowser = &SystemBrowser::open,
                                          .appleAuthorizationController = {},
                                          .appleNonceGenerator = {}});
}

QString AppStateHarness::modelsFolder() const {
    return folder.filePath(QStringLiteral("Models"));
}

// The id must be one the catalogue knows, as the lookup is dereferenced unchecked. The folder is
// created on demand, so this also works right after removeModels() has deleted it.
void AppStateHarness::placeModel(const QString& id) {
    QDir().mkpath(modelsFolder());
    const QString file = modelsFolder() + "/" + WhisperModelCatalog::model(id)->name;
    dantrel::test::GgmlWhisperModelWriter().write(file.toStdString());
}

void AppStateHarness::placeModelFile(const QString& id, const QString& source) {
    QDir().mkpath(modelsFolder());
    // Makes a symbolic link, so a large model is not copied and removeModels() deletes the link,
    // not the source. Linking fails if the name is already taken. The assertion leaves only this
    // helper: the calling test carries on unless it checks for a fatal failure.
    ASSERT_TRUE(QFile::link(source, modelsFolder() + "/" + WhisperModelCatalog::model(id)->name))
        << source.toStdString();
}

void AppStateHarness::placeBrokenModel(const QString& id) {
    QDir().mkpath(modelsFolder());
    QFile file(modelsFolder() + "/" + WhisperModelCatalog::model(id)->name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ggml, but nothing more");
}

void AppStateHarness::useModelHub(const QString& base) {
    WhisperModelManager::Environment models;
    models.defaults = defaults;
    models.modelsDirectory = modelsFolder();
    models.clock = &clock;
    // A fixed machine description, so what the manager derives from it does not vary with the
    // memory or processor count of the computer running the tests.
    models.machine =
        SystemCapabilityProfile{.isAppleSilicon = true, .memoryGB = 8, .logicalCPUCount = 8};
    models.modelHubBase = base;
    modelManager = std::make_unique<WhisperModelManager>(models);
}

// Files and the stored choice both go before the rescan, so the manager finds neither a model nor
// a remembered id when it looks again.
void AppStateHarness::removeModels() {
    QDir(modelsFolder()).removeRecursively();
    defaults->removeObject(AppPreferencesKeys::activeWhisperModelId);
    rescan();
}

void AppStateHarness::storeKey(CloudProvider provider) {
    ASSERT_TRUE(apiKeys->setAPIKey(QStringLiteral("sk-test-key"), provider));
}

void AppStateHarness::useAIProvider(AIProvider provider) {
    storeAIKey(provider);
    CloudProviderConsent(preferences)
        .acknowledge(provider, CloudProviderConsent::ContentType::aiText);
}

void AppStateHarness::storeAIKey(AIProvider provider, const QString& key) {
    // Writes straight to the keychain, past any checks a key manager would make, which is what
    // lets a blank key in. The query is built just as in removeKeys(), so cleanup finds the entry.
    ASSERT_EQ(keychain.add({keychainKey(provider), QString()}, key.toUtf8()),
              KeychainClient::success);
}

// Results are ignored on purpose of cleanup: a provider without a key is the usual case.
// Language-model keys are deleted under both their current and their legacy name, so neither can
// supply a key to a later read.
void AppStateHarness::removeKeys() {
    for (const CloudProvider provider : allCloudProviders) {
        apiKeys->deleteAPIKey(provider);
    }
    for (const AIProvider provider : allAIProviders) {
        keychain.deleteItem({keychainKey(provider), QString()});
        keychain.deleteItem({legacyKeychainKey(provider), QString()});
    }
}

// The first call starts the server and points the Ollama address at it; later calls return the
// same server and leave that setting alone, so a test may change it in between.
LoopbackProviderServer& AppStateHarness::useLanguageModelServer() {
    if (!languageModelServer) {
        languageModelServer = std::make_unique<LoopbackProviderServer>();
        defaults->setString(AppPreferencesKeys::ollamaBaseURL, languageModelServer->origin());
    }
    return *languageModelServer;
}

void AppStateHarness::useProviderOrigin(const QString& origin) {
    // emplace() destroys the old manager and builds the new one in the same storage, so the
    // address handed out by environment() does not change.
    apiKeys.emplace(keychain, preferences, ProviderEndpoints::allAt(origin));
}

std::unique_ptr<UserDefaultsStore> AppStateHarness::reopenedSettings() const {
    return std::make_unique<UserDefaultsStore>(defaults->filePath());
}

// A second call builds the new state before the old one is destroyed, so both exist briefly over
// the same services. References returned earlier are invalid afterwards.
AppState& AppStateHarness::makeState() {
    state = std::make_unique<AppState>(preferences, retained, *history, environment());
    return *state;
}

// Most fields borrow from the harness, and the lambdas capture it, so neither this environment nor
// a state built from it may outlive the harness. Values read inside a lambda are looked up on each
// call; plain fields such as capabilityProfile are copied now, and changing them later has no
// effect on this environment.
AppState::Environment AppStateHarness::environment() {
    AppState::Environment environment;
    environment.modelManager = modelManager.get();
    environment.parakeetModelManager = parakeetModels.get();
    environment.apiKeyManager = &*apiKeys;
    environment.accountManager = accounts.get();
    environment.diagnosticsStore = diagnostics.get();
    environment.clock = &clock;
    environment.circuitBreaker = circuitBreaker;
    environment.providerTransport = languageModelTransport.get();
    environment.meetingCaptureSession = meetingCapture.get();
    environment.fasterWhisperBatchTranscriber = batchTranscriber;
    environment.capabilityProfile = capabilityProfile;
    environment.makeNetworkMonitor = [this] {
        return network.makeMonitor();
    };
    environment.makeAudioCapture = [this](AudioCaptureManager::LevelCallback onLevel) {
        // Copied before onLevel is moved into the manager below. Tests call the copy to feed
        // levels to the state without any audio.
        levelCallback = onLevel;
        if (microphone) {
            // Real sound arrives in real time, so this capture runs on the machine's clock; the
            // manual clock would stand still while audio flowed in.
            return std::make_unique<AudioCaptureManager>(
                std::move(onLevel), AudioCaptureManager::StreamingCallback{}, teardownQueue,
                std::function<void()>(), writeQueue,
                AudioCaptureManager::Environment{
                    .makeEngine = [] { return std::make_unique<PulseInputEngine>(); },
                    .listInputSources =
                        [] {
                            return AudioSourceInventory::availableInputSources(PulseDeviceServer());
                        },
                    .readDefaultInputDeviceID =
                        [] {
                            return AudioCaptureManager::defaultInputDeviceID(PulseDeviceServer());
                        },
                    .defaults = defaults,
                    .clock = &machineClock,
                    .sleepWatcher = nullptr,
                    .notificationCenter = &notificationCenter,
                    .watchHardware = {},
                });
        }
        return std::make_unique<AudioCaptureManager>(
            std::move(onLevel), AudioCaptureManager::StreamingCallback{}, teardownQueue,
            std::function<void()>(), writeQueue,
            AudioCaptureManager::Environment{
                .makeEngine = hardware->makeEngine(),
                .listInputSources =
                    [] {
                        // The id has to equal the default device id returned below, 73 in both
                        // places; otherwise the default would name a device missing from this
                        // list.
                        return QList<AudioInputSourceDevice>{{.id = 73,
                                                              .uid = QStringLiteral("studio_mic"),
                                                              .avCaptureUniqueID = std::nullopt,
                                                              .name = QStringLiteral("Studio Mic"),
                                                              .inputChannelCount = 1,
                                                              .isDefault = true,
                                                              .isVirtual = false}};
                    },
                .readDefaultInputDeviceID = [] { return std::optional<quint32>(73); },
                .defaults = defaults,
                .clock = &clock,
                .sleepWatcher = nullptr,
                .notificationCenter = &notificationCenter,
                .watchHardware = {},
            });
    };
    environment.textInsertionService = insertion.get();
    environment.runningNotesStore = runningNotes.get();
    environment.accessibilityContextProvider = contextProvider.get();
    environment.notificationManager = notifications.get();
    environment.permissionsManager = permissions.get();
    environment.playSound = [this](SoundEffect effect) {
        sounds.push_back(effect);
    };
    environment.isApplicationActive = [this] {
        return applicationActive;
    };
    environment.accessibilityTrusted = [this] {
        return accessibilityTrusted;
    };
    environment.now = [this] {
        return wallClock();
    };
    environment.makeEnhancementEngine = [this] {
        // Decided when an engine is made. Without a loopback server the requests go to a local
        // address, and since every provider is given the same origin, a cloud provider does not
        // reach its real service either.
        const QString origin = languageModelServer ? languageModelServer->origin()
                                                   : QStringLiteral("http://127.0.0.1:9");
        return std::make_unique<AIEnhancementEngine>(*languageModelTransport, defaults,
                                                     ProviderEndpoints::allAt(origin));
    };
    environment.enhancementProviderHealth = enhancementHealth.get();
    environment.modeManager = modes.get();
    // Made late because it holds references to the insertion service and the context provider,
    // which the use...() methods may replace first. Later calls reuse it, so environments share
    // one set of command sessions.
    if (!commandModes) {
        commandModes = std::make_unique<CommandModeManager>(
            *insertion, *contextProvider, CommandModeManager::ReplaceSelectionOverride{},
            preferences, clock);
    }
    environment.commandModeManager = commandModes.get();
    environment.agentExecutor = agentExecutor.get();
    environment.pasteboard = pasteboard;
    return environment;
}

void AppStateHarness::useDesktop() {
    insertion = std::make_unique<TextInsertionService>(
        test::x11InsertionOperations(std::make_shared<QtClipboardPasteboard>()), clock, defaults);
    contextProvider = std::make_unique<AccessibilityContextProvider>(
        std::make_shared<LiveAccessibilityContextSource>(
            std::make_shared<LinuxAccessibilityContextSystem>()));
    // Takes the answer from the display itself, so a desktop that cannot synthesize input is
    // reported as not trusted.
    accessibilityTrusted = X11InputCapabilities::probe().canSynthesizeInput();
    // The old manager refers to the two services just replaced; dropping it makes the next
    // environment() build one over the new pair.
    commandModes.reset();
}

void AppStateHarness::useKeystrokeRoad(std::shared_ptr<KeystrokeRoad> road) {
    // Starts from fresh operations without the recording handlers, so keystrokes stays empty while
    // this road is in use.
    TextInsertionService::Operations delivery = test::x11InsertionOperations(pasteboard);
    delivery.keystrokeRoads =
        std::make_shared<KeystrokeRoadChooser>(std::vector<std::shared_ptr<KeystrokeRoad>>{road});
    // Reports a focused window outside X11 whatever is really in front, so the outcome does not
    // depend on the desktop running the test.
    delivery.focusedWindowIsX11 = [] {
        return false;
    };
    insertion = std::make_unique<TextInsertionService>(std::move(delivery), clock, defaults);
}

void AppStateHarness::useMicrophone(const QString& sourceName) {
    // The index is looked up on the running server because it is assigned there and can differ
    // between runs; only the name is stable.
    std::optional<quint32> index;
    for (const PulseSource& source : PulseConnection().listSources()) {
        if (source.name == sourceName) {
            index = source.index;
        }
    }
    // Checked before anything is changed: an unknown name leaves the scripted microphone and the
    // stored source as they were.
    ASSERT_TRUE(index.has_value()) << "no input " << sourceName.toStdString();
    microphone = sourceName;
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    configuration.source = AudioSourceIdentity{*index, sourceName, sourceName, sourceName};
    preferences.setAudioSourceConfiguration(configuration, AudioCaptureIntent::dictation);
}

// Replaces both values each time, so calling it without nearby text also clears the text of an
// earlier call.
void AppStateHarness::frontmost(std::optional<FrontmostAppContext> application,
                                std::optional<QString> nearbyText) {
    desktop->current.frontmostApp = std::move(application);
    desktop->current.nearbyText = std::move(nearbyText);
}

void AppStateHarness::frontmostIsThisProgram() {
    frontmost(FrontmostAppContext{static_cast<qint32>(QCoreApplication::applicationPid()),
                                  AppBranding::bundleIdentifier, AppBranding::displayName,
                                  std::nullopt});
}

QList<TranscriptionRecord> AppStateHarness::storedRecords() const {
    // Opens the file anew instead of asking history, so it shows what was really saved and not
    // what is merely held in memory.
    return LibraryStore::openPersistent(libraryFile, *FileOperations::standard()).records;
}

// Adds the manual clock's reading to a fixed 09:00 UTC, cut to whole milliseconds: a reading of
// 90.5 s gives 09:01:30.500. Advancing the clock therefore moves timestamps and timeouts together,
// and the date never depends on the day of the run.
QDateTime AppStateHarness::wallClock() const {
    static const QDateTime origin = QDateTime(QDate(2026, 3, 4), QTime(9, 0), QTimeZone::utc());
    return origin.addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch())
            .count());
}

void AppStateHarness::settle() {
    // A handled callback can post another one, so a single pass may leave work behind. Three
    // passes cover short chains; nothing here waits for timers that are not yet due or for other
    // threads.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
    }
}

void AppStateHarness::drainCapture() {
    // An empty job run with sync() returns only after the jobs queued before it. Finished jobs may
    // post to the main thread, and those callbacks may queue more work, hence the settling inside
    // the loop and the repeats.
    for (int round = 0; round < 3; ++round) {
        writeQueue->sync([] {});
        teardownQueue->sync([] {});
        settle();
    }
}

std::filesystem::path AppStateHarness::toneFile(const QString& name, double seconds) const {
    const int rate = 16000;
    // The count is cut to whole samples: 0.5 s gives 8000, and 0.00001 s gives none. seconds must
    // not be negative, since the result is converted to an unsigned size.
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        // A 440 Hz sine peaking at 0.3 of full scale, well clear of clipping. The phase comes from
        // the index each time instead of a running sum, so rounding errors do not build up in long
        // files.
        samples[index] = 0.3F * static_cast<float>(
                                    std::sin(2 * std::numbers::pi * 440.0 * double(index) / rate));
    }
    const std::filesystem::path path = folder.filePath(name).toStdString();
    dantrel::test::writeWavFile(path, {rate, 1, std::move(samples)});
    return path;
}

} // namespace velmora::test
