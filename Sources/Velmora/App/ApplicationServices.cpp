/*
 * Runs the launch as five builder calls from the constructor, in which later builders dereference
 * members that earlier ones filled. Most services follow one path: constructed into a member, then
 * passed to install(), whose entries the destructor removes before the members themselves are
 * destroyed. For several services the caller may hand in a replacement; a raw pointer then selects
 * between it and the root's own instance. Where a service needs another that is built later, it
 * gets a lambda over `this` that reads the member when called, so such lambdas must not run before
 * the builder concerned has finished. Whether the caller supplies makeAppState decides which of
 * two deliveries is built, and so whether desktopInput_ exists at all.
 */
#include "ApplicationServices.h"

#include "Velmora/App/AppHotkeyRoadStatus.h"
#include "Velmora/App/DesktopInputServices.h"
#include "Velmora/App/WindowPlatformChoice.h"
#include "Velmora/Design/Motion/ReduceMotion.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "VelmoraCore/Account/AccountKeychainStore.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/AppProfile/DantrelEnvironment.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Audio/Files/AudioFileConverter.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperBatchTranscriber.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeSaveScheduler.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/DefaultMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Presentation/MeetingAvailability.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Store/MeetingRecoverySupport.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Desktop/AnsweringKeychain.h"
#include "VelmoraCore/Platform/Desktop/DesktopSession.h"
#include "VelmoraCore/Platform/Desktop/FreedesktopNotifier.h"
#include "VelmoraCore/Platform/Desktop/GnomeCustomShortcuts.h"
#include "VelmoraCore/Platform/Desktop/LinuxAccessibilityContextSystem.h"
#include "VelmoraCore/Platform/Desktop/LinuxDesktopAccess.h"
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"
#include "VelmoraCore/Platform/Desktop/SystemBrowser.h"
#include "VelmoraCore/Platform/Desktop/SystemSleepWatcher.h"
#include "VelmoraCore/Platform/Portal/RemoteDesktopPortalRoad.h"
#include "VelmoraCore/Platform/Pulse/PulseHardwareMonitor.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Platform/X11/X11InputCapabilities.h"
#include "VelmoraCore/Platform/X11/X11KeystrokeRoad.h"
#include "VelmoraCore/Platform/X11/X11TargetWindows.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/PreferencesChangeDetector.h"
#include "VelmoraCore/Preferences/SharedDefaultsBootstrap.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Shortcuts/ModeShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/DesktopKind.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Process/ProcessExitRescue.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/System/Diagnostics/AnalyticsCaptureClient.h"
#include "VelmoraCore/System/Diagnostics/AnalyticsManager.h"
#include "VelmoraCore/System/Diagnostics/CrashReporter.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/LoginItemManager.h"
#include "VelmoraCore/System/Notifications/NotificationAuthorizationEnvironment.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/System/SoundManager.h"
#include "VelmoraCore/Text/AutoVocabularyLearner.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/LiveAccessibilityContextSource.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"
#include "VelmoraCore/Updates/UpdateManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QNetworkAccessManager>

namespace velmora {

// An empty Environment selects the program's own version of every service and leaves the import of
// legacy settings switched on.
ApplicationServices::ApplicationServices() : ApplicationServices(Environment{}) {}

// Members initialise in declaration order, so environment_ takes the moved argument first and the
// other initialisers read the member, never the emptied parameter. ownClock_ must stay declared
// before clock_: without a handed-in clock, ownClock_ holds a BootTimeClock and clock_ binds to
// it; with one, ownClock_ stays null and clock_ binds to the caller's object. desktop_ is a copy,
// so later changes to it leave environment_.desktop as it was.
ApplicationServices::ApplicationServices(Environment environment)
    : environment_(std::move(environment))
    , defaults_(environment_.defaults ? environment_.defaults : UserDefaultsStore::standard())
    , ownClock_(environment_.clock ? nullptr : std::make_unique<BootTimeClock>())
    , clock_(environment_.clock ? *environment_.clock : *ownClock_)
    , desktop_(environment_.desktop.value_or(DesktopEnvironment::standard())) {
    buildFoundation();
    // Sits between the first two builders on purpose: the change detector already exists, and the
    // stores and managers of the later steps are constructed only after the import has run.
    if (environment_.configureSharedDefaults) {
        SharedDefaultsBootstrap::configure(*defaults_);
    }
    buildApplicationState();
    // Reads notifications_ and desktopInput_, both settled by the step before. Run any earlier, it
    // would give the hotkey a null notifier and no portal.
    buildHotkeyRoads();
    // The account session needs keychain_ and transport_ from the application state's step. Until
    // this call returns, accountManager_ is null and the state's hostedAccounts lambda must not be
    // called.
    startLaunchServices();
    buildLaterServices();
}

// Empties the list by hand for two reasons. A vector does not promise the order in which its
// destructor destroys elements, while pop_back in a loop gives strict last-in, first-out. Also,
// installations_ is declared before the services, so left to itself it would be destroyed after
// them and its entries would outlast the objects they refer to.
ApplicationServices::~ApplicationServices() {
    while (!installations_.empty()) {
        installations_.pop_back();
    }
}

// Registers a reference to the instance without taking ownership, so the caller must keep it in a
// member. Service is deduced from the argument: passing *history_ registers the object's type,
// while passing retainedRecordings_ or circuitBreaker_ registers the shared_ptr type itself, so
// the choice of argument decides which RootInstance is made.
template <typename Service>
void ApplicationServices::install(Service& instance) {
    // shared_ptr<void> erases the type yet keeps the deleter made for the concrete RootInstance,
    // which lets one vector hold entries for unrelated services and still destroy them correctly.
    installations_.push_back(std::make_shared<RootInstance<Service>>(instance));
}

// Steps 1 to 3.
void ApplicationServices::buildFoundation() {
    // The static type counts here: clock_ is a ContinuousClock&, so the entry is for
    // ContinuousClock even when the object behind it is a BootTimeClock.
    install(clock_);
    preferences_ = std::make_unique<AppPreferences>(defaults_);
    install(*preferences_);
    audioFileConverter_ = std::make_unique<const AudioFileConverter>();
    install(*audioFileConverter_);
    // The file operations, the notice board and the exit rescue are not installed. Code that needs
    // them gets them through constructor arguments, environments or this root's accessors.
    fileOperations_ = FileOperations::standard();
    notificationCenter_ = std::make_unique<NotificationCenter>();
    exitRescue_ = std::make_unique<ProcessExitRescue>();

    interfaceShortcuts_ = std::make_unique<InterfaceShortcutStore>(
        defaults_, QString(InterfaceShortcutStore::defaultStorageKey));
    install(*interfaceShortcuts_);
    // The pattern for replaceable services: the own instance is built only when none is handed in,
    // and the raw pointer then names whichever is in use. With a handed-in updater,
    // ownUpdateManager_ stays null and updateManager_ points to the caller's object, which the
    // root never deletes and which must therefore outlive it. Code elsewhere should use the raw
    // pointer, as the own one may be null.
    if (environment_.updateManager == nullptr) {
        ownUpdateManager_ = std::make_unique<UpdateManager>(clock_, defaults_);
    }
    updateManager_ =
        environment_.updateManager ? environment_.updateManager : ownUpdateManager_.get();
    install(*updateManager_);

    preferencesChangeDetector_ = std::make_unique<PreferencesChangeDetector>(
        PreferencesChangeDetector::applicationWatchedKeys(), defaults_);
}

// Step 5.
void ApplicationServices::buildApplicationState() {
    // Runs for a handed-in state as well, so the factory below is called when the services of this
    // step are already built and installed.
    buildStateServices();
    if (environment_.makeAppState) {
        appState_ = environment_.makeAppState();
        return;
    }
    // Starts from the same bundle that stateServices() gives outside callers, then sets two fields
    // that only the program's own state receives.
    AppState::Environment state = stateServices();
    state.fasterWhisperBatchTranscriber =
        std::shared_ptr(FasterWhisperBatchTranscriber::makeForThisProcess(fileOperations_));
    // Replaces the X11 probe from stateServices() with the delivery's own answer, which also takes
    // in roads other than X11. desktopInput_ is non-null here because the early return above has
    // already dealt with the case in which buildDelivery was skipped.
    state.accessibilityTrusted = [input = desktopInput_.get()] {
        return input->canType();
    };
    // appState_ is declared after the history, the recordings and the other services of this step,
    // so it is destroyed before them. Keep that order when adding members, as the state holds
    // pointers into them.
    appState_ =
        std::make_unique<AppState>(*preferences_, retainedRecordings_, *history_, std::move(state));
}

// A fresh PulseAudio engine for every start, the session's inputs, the
// application's settings, the sound server's hardware events, logind's sleep,
// the default notification centre and the program's last words.
AudioCaptureManager::Environment ApplicationServices::microphoneCapture() const {
    // Called from the makeAudioCapture lambda, so the members are read when a capture is made and
    // not when the state's environment is put together. The clock, sleep watcher, notice board and
    // exit rescue go in as plain pointers: the root must outlive the capture manager that receives
    // them.
    return AudioCaptureManager::Environment{
        .makeEngine = [] { return std::make_unique<PulseInputEngine>(); },
        .listInputSources =
            [devices = desktop_.audioDevices] {
                // The device handle is copied into the lambda but the inventory is asked at each
                // call, so a new listing does not need a new environment.
                return AudioSourceInventory::availableInputSources(*devices);
            },
        .readDefaultInputDeviceID =
            [devices = desktop_.audioDevices] {
                return AudioCaptureManager::defaultInputDeviceID(*devices);
            },
        .defaults = defaults_,
        .clock = &clock_,
        .sleepWatcher = sleepWatcher_.get(),
        .notificationCenter = notificationCenter_.get(),
        .watchHardware =
            [](AudioHardwareWatch::ChangeHandler onChange) {
                return std::make_unique<PulseHardwareMonitor>(std::move(onChange));
            },
        .exitRescue = exitRescue_.get(),
    };
}

// Mostly plain pointers into this root, to be taken only after buildStateServices has run; before
// that the get() calls would yield null and the null would be stored for good. The result must not
// be used after the root is gone.
AppStateEnvironment ApplicationServices::stateServices() const {
    return AppStateEnvironment{
        .modelManager = modelManager_,
        .parakeetModelManager = parakeetModels_.get(),
        .apiKeyManager = apiKeys_.get(),
        // The account service comes later in the launch; the hosted engine
        // reaches it only when made.
        .hostedAccounts = [this]() -> AccountManager& { return *accountManager_; },
        .diagnosticsStore = diagnostics_.get(),
        .clock = &clock_,
        .circuitBreaker = circuitBreaker_,
        .providerTransport = transport_.get(),
        .makeAudioCapture =
            [this](AudioCaptureManager::LevelCallback onLevel) {
                // Builds a new environment for each capture manager, so two managers share the
                // clock and the watchers but not an engine.
                return std::make_unique<AudioCaptureManager>(std::move(onLevel),
                                                             microphoneCapture());
            },
        .textInsertionService = textInsertion_.get(),
        .runningNotesStore = runningNotes_.get(),
        .accessibilityContextProvider = contextProvider_.get(),
        .meetingCaptureSession = meetingCapture_,
        .notificationManager = notifications_.get(),
        .permissionsManager = permissions_.get(),
        .playSound = [sounds = sounds_.get()](SoundEffect effect) { sounds->play(effect); },
        .accessibilityTrusted = [] { return X11InputCapabilities::probe().canSynthesizeInput(); },
        .enhancementProviderHealth = enhancementHealth_.get(),
        .modeManager = modes_.get(),
        .commandModeManager = commandModeManager_.get(),
        .agentExecutor = agentExecutor_.get(),
    };
}

// The state's services, in the order it takes them.
void ApplicationServices::buildStateServices() {
    // The order below follows the dereferences: the meeting store needs history_, the transport
    // needs network_, the keys need keychain_, and command mode needs textInsertion_ and
    // contextProvider_. Moving one of these above what it needs would dereference a null pointer.
    // The storage limit is passed as a function, so the store can ask for the current preference
    // instead of keeping the number from launch.
    retainedRecordings_ = std::make_shared<RetainedRecordingStore>(
        fileOperations_, VelmoraDataLocations::resolve(fileOperations_).retainedRecordingsDirectory,
        [preferences = *preferences_] {
            return RetainedRecordingStore::bytesForMegabytes(
                preferences.retainedRecordingsStorageLimitMB());
        });
    // Installed as the shared_ptr and not as the object, because the history and the application
    // state take a share in this store as well.
    install(retainedRecordings_);
    TranscriptionHistoryManager::Dependencies library{.clock = clock_};
    library.retainedRecordingStore = retainedRecordings_;
    // Corrections teach the vocabulary learner, which comes later in the
    // launch.
    library.learnCorrection = [this](const QString& original, const QString& edited) {
        // vocabularyLearner_ is the last service built, so no correction may be passed on until
        // the constructor has finished. The lambda goes through `this` because the pointer is
        // still null at this moment and a captured copy would stay null.
        vocabularyLearner_->learnFromCorrection(original, edited);
    };
    library.dataLocations = VelmoraDataLocations::resolve(fileOperations_);
    library.fileOperations = fileOperations_;
    history_ = std::make_unique<TranscriptionHistoryManager>(std::move(library));
    install(*history_);
    MeetingCaptureStore::Dependencies meetings{.clock = clock_};
    // Meetings are kept in the same library store as the transcriptions, which is why the history
    // must be built first.
    meetings.store = history_->libraryStore();
    meetings.recoverOrphanedAssets = MeetingRecoverySupport::orphanedAssetRecovery(fileOperations_);
    meetings.fileOperations = fileOperations_;
    meetingStore_ = std::make_unique<MeetingCaptureStore>(std::move(meetings));
    install(*meetingStore_);
    network_ = std::make_unique<QNetworkAccessManager>();
    // The transport works over *network_. network_ is declared before it and is therefore
    // destroyed after it.
    transport_ = std::make_unique<ProviderHTTPTransport>(*network_, clock_);
    install(*transport_);

    if (environment_.modelManager == nullptr) {
        ownModelManager_ = std::make_unique<WhisperModelManager>(WhisperModelManager::Environment{
            .defaults = defaults_, .fileOperations = fileOperations_, .clock = &clock_});
    }
    modelManager_ = environment_.modelManager ? environment_.modelManager : ownModelManager_.get();
    install(*modelManager_);
    parakeetModels_ = std::make_unique<ParakeetModelManager>();
    install(*parakeetModels_);
    // Built ahead of the API keys, the delivery and the account session, as all three take their
    // client from this one object.
    keychain_ = std::make_unique<AnsweringKeychain>(SecretServiceKeychain::client(),
                                                    AnsweringKeychain::checkQuery);
    apiKeys_ = std::make_unique<APIKeyManager>(keychain_->client(), *preferences_);
    install(*apiKeys_);
    diagnostics_ = std::make_unique<DiagnosticsStore>(defaults_);
    install(*diagnostics_);
    circuitBreaker_ = std::make_shared<CloudProviderCircuitBreaker>(5, 60.0, clock_);
    install(circuitBreaker_);
    // Exactly one branch runs, and both leave textInsertion_ and contextProvider_ set, which
    // command mode dereferences further down. Only buildDelivery creates desktopInput_, so later
    // code has to test it for null.
    if (environment_.makeAppState) {
        buildDeliveryForHandedInState();
    } else {
        buildDelivery();
    }
    runningNotes_ = std::make_unique<RunningNotesStore>(fileOperations_);
    install(*runningNotes_);
    meetingStopNotifier_ = std::make_unique<MeetingLiveCaptureStopNotifier>();
    install(*meetingStopNotifier_);
    if (environment_.meetingCapture == nullptr) {
        // permissions_ is still null here, as it is built a little further down. The permission
        // lambda therefore captures `this` and looks the member up when asked. The stop notifier,
        // in contrast, is dereferenced at once for the session and must exist already.
        ownMeetingCapture_ =
            std::make_unique<MeetingLiveCaptureSession>(MeetingLiveCaptureSession::Dependencies{
                .meetingStore = *meetingStore_,
                .meetingAssetStore = MeetingAssetStore(*preferences_, fileOperations_),
                .backend = std::make_shared<DefaultMeetingLiveCaptureBackend>(
                    [this] { return PulseMeetingLiveCaptureBackend::make(*meetingStopNotifier_); }),
                .permissionSummaryProvider =
                    [this] { return permissions_->meetingPermissionSummary(); },
                .liveCaptureSupportedProvider =
                    [] {
                        return MeetingAvailability::liveCaptureSupported(
                            AppDistributionTarget::channel);
                    },
                .audioSourceConfigurationProvider =
                    [preferences = *preferences_](AudioCaptureIntent intent) {
                        return preferences.audioSourceConfiguration(intent);
                    },
                .clock = clock_,
                .stopNotifier = *meetingStopNotifier_,
            });
    }
    meetingCapture_ =
        environment_.meetingCapture ? environment_.meetingCapture : ownMeetingCapture_.get();
    install(*meetingCapture_);
    // When user notifications cannot be used, the manager gets a null notifier in place of the
    // desktop one. The settings action goes through `this` because permissions_ is only built in
    // the next statement.
    notifications_ = std::make_unique<NotificationManager>(
        defaults_,
        NotificationAuthorizationEnvironment::canUseUserNotifications()
            ? std::make_unique<FreedesktopNotifier>()
            : nullptr,
        [this] { permissions_->openAccessibilitySettings(); });
    install(*notifications_);
    permissions_ = std::make_unique<PermissionsManager>(
        defaults_, AppInstallContext::current(),
        std::make_shared<LinuxPermissionSystem>(LinuxDesktopAccess::make()), clock_);
    install(*permissions_);
    enhancementHealth_ = std::make_unique<AIEnhancementProviderHealth>(clock_);
    install(*enhancementHealth_);
    modes_ = std::make_unique<ModeManager>(defaults_);
    install(*modes_);
    // The init-captures bind to the clock object itself and not to this root, so the two
    // operations depend only on the clock's lifetime.
    agentExecutor_ = std::make_unique<AgentExecutor>(
        [&clock = clock_](AgentProcessRequest request) {
            return AgentExecutor::makeProcessOperation(std::move(request), clock);
        },
        [&clock = clock_](QUrl url) {
            return AgentExecutor::openWithDefaultHandler(std::move(url), clock);
        },
        QDir::homePath());
    install(*agentExecutor_);
    // Takes *textInsertion_ and *contextProvider_ by dereference, so it has to follow whichever
    // delivery was built. The override is left empty.
    commandModeManager_ = std::make_unique<CommandModeManager>(
        *textInsertion_, *contextProvider_, CommandModeManager::ReplaceSelectionOverride{},
        *preferences_, clock_);
    install(*commandModeManager_);
    sounds_ = std::make_unique<SoundManager>(defaults_, SoundManager::defaultSoundDirectories());
    // Without a QCoreApplication, instance() is null and the connection is simply not made. With
    // one, the sounds are released while the application object still exists; using sounds_ as the
    // receiver ends the connection when the manager is destroyed.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, sounds_.get(),
                         &SoundManager::releaseSounds);
    }
    install(*sounds_);
    // The microphone's capture, which the state makes, follows the
    // computer's sleep.
    sleepWatcher_ = std::make_unique<SystemSleepWatcher>(
        QDBusConnection::systemBus(), QString(SystemSleepWatcher::logindServiceName));
    // Must be built before a microphone capture is made, since microphoneCapture() copies this
    // pointer as it stands at that moment.
    install(*sleepWatcher_);
}

// Used only when the root builds its own state. The insertion service, the clipboard and the
// focused-app reader are all fed from the one DesktopInputServices made here, so they agree on the
// session and on the pasteboard.
void ApplicationServices::buildDelivery() {
    DesktopInputServices::Environment input{
        .waylandSession = WindowPlatformChoice::isWaylandSession(),
        .clock = &clock_,
        .keychain = keychain_->client(),
        .fallbackPasteboard = std::make_shared<QtClipboardPasteboard>(),
    };
    desktopInput_ = std::make_unique<DesktopInputServices>(std::move(input));
    // The road may be null, in which case there is no dialog to announce and nothing is connected.
    if (RemoteDesktopPortalRoad* portal = desktopInput_->remoteDesktopRoad()) {
        // Said once, before the desktop's own dialog asks.
        const DesktopKind desktop = desktopKindFrom(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
        // notifications_ does not exist yet, so the lambda reads it through `this` when the signal
        // arrives. With the portal as context object, the connection ends together with the
        // portal.
        QObject::connect(portal, &RemoteDesktopPortalRoad::desktopWillAsk, portal,
                         [this, desktop] { notifications_->sendDesktopWillAskToType(desktop); });
    }
    // Overwrites this field and the next even when the caller handed in a desktop, so the views
    // report on the delivery actually in use.
    desktop_.pasteIntoOtherApps = [input = desktopInput_.get()] {
        return input->pasteStatus();
    };
    desktop_.allowAskingToTypeAgain = [input = desktopInput_.get()] {
        // Looked up again at each call; without a portal road the request does nothing.
        if (RemoteDesktopPortalRoad* portal = input->remoteDesktopRoad()) {
            portal->allowAskingAgain();
        }
    };
    // Everything that writes the clipboard for the user goes the same way.
    Pasteboard::setGeneral(desktopInput_->pasteboard());
    // Clipboard, keystroke roads and target windows come from the same desktopInput_, which is
    // declared before textInsertion_ and so outlives it.
    textInsertion_ = std::make_unique<TextInsertionService>(
        TextInsertionService::operationsFor(desktopInput_->pasteboard(),
                                            desktopInput_->keystrokeRoads(),
                                            desktopInput_->targetWindows()),
        clock_, defaults_);
    install(*textInsertion_);
    // Where the user works: the X11 window in front, else on Wayland the
    // native window the compositor names.
    contextProvider_ = std::make_unique<AccessibilityContextProvider>(
        std::make_shared<LiveAccessibilityContextSource>(
            std::make_shared<LinuxAccessibilityContextSystem>(
                QString(), [input = desktopInput_.get()] { return input->activeWaylandWindow(); },
                LinuxAccessibilityContextSystem::OwnClipboards{
                    desktopInput_->pasteboard(), std::make_shared<QtClipboardPasteboard>()})));
    install(*contextProvider_);
}

// A test's own state delivers its own way; the command sessions the shell
// reaches work over the clipboard and the focused application.
void ApplicationServices::buildDeliveryForHandedInState() {
    // Takes the general pasteboard as it finds it and does not replace it, unlike buildDelivery.
    // The chooser has a single road, X11, so there is no portal to fall back on here.
    textInsertion_ = std::make_unique<TextInsertionService>(
        TextInsertionService::operationsFor(
            Pasteboard::general(),
            std::make_shared<KeystrokeRoadChooser>(
                std::vector<std::shared_ptr<KeystrokeRoad>>{std::make_shared<X11KeystrokeRoad>()}),
            std::make_shared<X11TargetWindows>()),
        clock_, defaults_);
    install(*textInsertion_);
    // The window reader is default-constructed, so no Wayland window is supplied; the rest matches
    // the reader built in buildDelivery.
    contextProvider_ = std::make_unique<AccessibilityContextProvider>(
        std::make_shared<LiveAccessibilityContextSource>(
            std::make_shared<LinuxAccessibilityContextSystem>(
                QString(), LinuxAccessibilityContextSystem::NativeActiveWindowReader(),
                LinuxAccessibilityContextSystem::OwnClipboards{
                    Pasteboard::general(), std::make_shared<QtClipboardPasteboard>()})));
    install(*contextProvider_);
}

HotkeyRoads::Environment ApplicationServices::sessionHotkeyRoads() const {
    // Read once, so that the flag and the portal decision below cannot disagree.
    const bool sessionBus = QDBusConnection::sessionBus().isConnected();
    // The portal needs both a session bus and the program's own delivery. For example, with the
    // bus connected but a handed-in state, sessionBus is true while portal is null. tellUser is
    // left empty for buildHotkeyRoads to fill.
    return HotkeyRoads::Environment{
        .waylandSession = DesktopSession::isWayland(),
        .sessionBus = sessionBus,
        .portal = sessionBus && desktopInput_ ? desktopInput_->portal() : nullptr,
        .displayName = {},
        .fixedRoad = std::nullopt,
        .tellUser = {},
    };
}

// The end of step 5.
void ApplicationServices::buildHotkeyRoads() {
    // Works on a copy, since environment_ is const and tellUser may have to be filled in.
    HotkeyRoads::Environment roads =
        environment_.hotkeyRoads ? *environment_.hotkeyRoads : sessionHotkeyRoads();
    // A handler that came with handed-in roads is kept; otherwise messages appear as error
    // notices.
    if (!roads.tellUser) {
        roads.tellUser = [notifications = notifications_.get()](const QString& message) {
            notifications->sendError(message);
        };
    }
    // A desktop that brings its own road is left alone, and hotkeyRoadStatus_ then stays null. The
    // first guess has to be taken here, before roads is moved away below.
    if (!desktop_.hotkeyRoad) {
        // The session's first guess until the choice is made.
        hotkeyRoadStatus_ = std::make_shared<AppHotkeyRoadStatus>(
            HotkeyRoads::firstGuessFor(roads),
            desktopInput_ ? desktopInput_->pasteboard() : Pasteboard::general(),
            qEnvironmentVariable("XDG_CURRENT_DESKTOP"), defaults_,
            std::make_shared<const GnomeCustomShortcuts>());
        // The views and the root share one status object, so what HotkeyRoads reports through its
        // pointer is what the views see.
        desktop_.hotkeyRoad = hotkeyRoadStatus_;
    }
    // The status pointer is null when the desktop brought its own road. hotkeyRoadStatus_ is
    // declared before hotkeyRoads_, so it remains valid while the roads are destroyed.
    hotkeyRoads_ =
        std::make_unique<HotkeyRoads>(std::move(roads), clock_, defaults_, hotkeyRoadStatus_.get());
}

// Step 6.
void ApplicationServices::startLaunchServices() {
    crashReporter_ = std::make_unique<CrashReporter>();
    install(*crashReporter_);
    // Built before the analytics manager, whose event lambda copies this raw pointer. The
    // declaration order likewise destroys the manager first and the client after it.
    analyticsClient_ = std::make_unique<AnalyticsCaptureClient>(
        DantrelEnvironment::analyticsProjectKey(), DantrelEnvironment::analyticsHost(),
        [preferences = *preferences_] { return preferences.analyticsAnonymousID(); });
    install(*analyticsClient_);
    analytics_ = std::make_unique<AnalyticsManager>(
        *preferences_, false,
        [client = analyticsClient_.get()](const QString& event,
                                          const AnalyticsManager::Properties& properties) {
            client->capture(event, properties);
        },
        DantrelEnvironment::analyticsProjectKey());
    install(*analytics_);
    // The root's own account service shares the keyring client and the HTTP transport of the
    // earlier step. Once accountManager_ is set below, whether to this or to the handed-in one,
    // the state's hostedAccounts lambda can be called.
    if (environment_.accountManager == nullptr) {
        ownAccountManager_ = std::make_unique<AccountManager>(
            AccountKeychainStore(keychain_->client()), *preferences_, *transport_, clock_,
            DantrelEnvironment::apiBaseURL(),
            AccountManager::SignInEnvironment{.openBrowser = &SystemBrowser::open,
                                              .appleAuthorizationController = {},
                                              .appleNonceGenerator = {}});
    }
    accountManager_ =
        environment_.accountManager ? environment_.accountManager : ownAccountManager_.get();
    install(*accountManager_);
    // The current time is passed as a function beside the clock, so the manager can ask for it
    // whenever it is needed.
    if (environment_.watchFolder == nullptr) {
        ownWatchFolder_ = std::make_unique<WatchFolderManager>(
            defaults_, clock_, &WatchFolderManager::systemNow, fileOperations_);
    }
    watchFolder_ = environment_.watchFolder ? environment_.watchFolder : ownWatchFolder_.get();
    install(*watchFolder_);
}

// Step 7.
void ApplicationServices::buildLaterServices() {
    loginItems_ = std::make_unique<LoginItemManager>(LoginItemManager::defaultAutostartFilePath(),
                                                     QCoreApplication::applicationFilePath());
    install(*loginItems_);
    // The four shortcut stores from here on share defaults_ and differ in storage key. They are
    // built after the import step, unlike the interface shortcuts.
    modeShortcuts_ = std::make_unique<ModeShortcutStore>(
        defaults_, QString(ModeShortcutStore::defaultStorageKey));
    install(*modeShortcuts_);
    workflowShortcuts_ = std::make_unique<WorkflowShortcutStore>(
        defaults_, QString(WorkflowShortcutStore::defaultStorageKey));
    install(*workflowShortcuts_);
    workspaceShortcuts_ = std::make_unique<WorkspaceShortcutStore>(
        defaults_, QString(WorkspaceShortcutStore::defaultStorageKey));
    install(*workspaceShortcuts_);
    historyShortcuts_ = std::make_unique<HistoryShortcutStore>(
        defaults_, QString(HistoryShortcutStore::defaultStorageKey));
    install(*historyShortcuts_);
    // Works on the mode manager built with the state's services, so it cannot move to an earlier
    // step.
    modeSaves_ = std::make_unique<ModeSaveScheduler>(*modes_, clock_);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // Saves still waiting when the application quits are made at once.
        QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         [saves = modeSaves_.get()] { saves->flush(); });
    }
    install(*modeSaves_);
    ollamaModels_ = std::make_unique<OllamaModelManager>(*transport_, defaults_);
    install(*ollamaModels_);
    // Completes the launch: from here on the history's learnCorrection lambda has an object to
    // reach.
    vocabularyLearner_ = std::make_unique<AutoVocabularyLearner>(
        defaults_, AutoVocabularyLearner::programConfirmationThreshold);
    install(*vocabularyLearner_);
}

// Builds nothing: the manager was made with the state's services, and the dereference relies on
// that.
ParakeetModelManager& ApplicationServices::parakeetModels() const {
    return *parakeetModels_;
}

// Dereferences stores from the last step, so it may be called only once the constructor has
// finished. The permissions and the meeting capture are the same instances the application state
// received.
WorkspaceServices ApplicationServices::workspaceServices() const {
    return WorkspaceServices{
        .meetingCapture = *meetingCapture_,
        .permissions = *permissions_,
        .historyShortcuts = *historyShortcuts_,
        .interfaceShortcuts = *interfaceShortcuts_,
        .workflowShortcuts = *workflowShortcuts_,
        .views = viewServices_,
        .desktop = desktop_,
    };
}

// The handed-in function is called anew each time, so a changing answer is followed. Its mere
// presence decides: if it returns false, the desktop's setting is not consulted.
bool ApplicationServices::reduceMotion() const {
    return environment_.reduceMotionEnabled ? environment_.reduceMotionEnabled()
                                            : ReduceMotion::shared();
}

} // namespace velmora
