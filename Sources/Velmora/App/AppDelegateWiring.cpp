// The coordinators the delegate builds on first use, and the operations it
// hands each of them.
#include "AppBackgroundServicesCoordinator.h"
#include "AppDelegate.h"
#include "AppDelegateLog.h"
#include "AppMeetingPostProcessorFactory.h"
#include "AppTerminationSequence.h"
#include "AppWindowCoordinator.h"
#include "ApplicationServices.h"
#include "Velmora/Models/AppShortcutExecutionWiring.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/FileImportSupport.h"
#include "Velmora/Views/Home/MainWindowHomeView.h"
#include "Velmora/Views/MainWindow.h"
#include "Velmora/Views/MenuBar/MenuBarPopover.h"
#include "Velmora/Views/Onboarding/OnboardingView.h"
#include "Velmora/Views/RecordingPill/RecordingPillWindowController.h"
#include "VelmoraApp.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowNavigationModel.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "WindowPlatformChoice.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSystemTrayIcon>

namespace velmora {
namespace {

// Starts or stops the live meeting capture without waiting; a failure is
// the capture's own to publish and is only logged here.
QCoro::Task<> startMeeting(MeetingLiveCaptureSession& session) {
    // The callers drop the task without awaiting it, so an exception leaving this coroutine would
    // reach nobody. Every failure therefore ends here as a log line.
    try {
        // The task is kept in a local, so it lives in the coroutine frame until the await is over.
        QCoro::Task<> starting = session.start(QString(), BuiltInMeetingTemplates::general().id);
        co_await starting;
    } catch (...) {
        // The exception has to be described inside the handler: after it, std::current_exception()
        // no longer refers to this failure.
        qCWarning(lcAppDelegate, "The meeting capture did not start: %s",
                  qUtf8Printable(describeException(std::current_exception())));
    }
}

// Follows the same rule as startMeeting: nothing is thrown to the caller. The coroutine keeps only
// a reference to the session, so the session must outlive the whole stop, not just the call that
// began it.
QCoro::Task<> stopMeeting(MeetingLiveCaptureSession& session) {
    try {
        QCoro::Task<> stopping = session.stop();
        co_await stopping;
    } catch (...) {
        qCWarning(lcAppDelegate, "The meeting capture did not stop: %s",
                  qUtf8Printable(describeException(std::current_exception())));
    }
}

} // namespace

// Built on the first call and kept, so later calls return the same object. mainWindowNavigation_
// is dereferenced during the build and must exist before the first call.
const AppShortcutExecutionCoordinator& AppDelegate::shortcutExecutionCoordinator() {
    if (!shortcutExecutionCoordinator_) {
        const QPointer self(this);
        MeetingLiveCaptureSession& meetings = meetingCapture_;
        // The values are matched by position, so their order has to follow the receiving struct.
        // The last two operations drop the returned task on purpose: a QCoro task starts at once
        // and runs on when its handle is destroyed, so a shortcut never waits for the capture to
        // start or stop.
        shortcutExecutionCoordinator_ = makeAppShortcutExecutionCoordinator({
            appState_,
            services_.commandModeManager(),
            services_.modeManager(),
            recordingActionCoordinator(),
            *mainWindowNavigation_,
            meetings,
            [self] {
                // The importer needs appState_, which is reached through the delegate, so a
                // shortcut that fires after the delegate is gone does nothing.
                if (!self) {
                    return;
                }
                FileImportSupport::presentImporter(self->appState_);
            },
            [&meetings] { [[maybe_unused]] const QCoro::Task<> running = startMeeting(meetings); },
            [&meetings] { [[maybe_unused]] const QCoro::Task<> running = stopMeeting(meetings); },
        });
    }
    return *shortcutExecutionCoordinator_;
}

// Creates the coordinator on demand. Its operations call back into this delegate, and some of them
// come through this accessor again; that works because they run only after the member has been
// set.
AppWindowCoordinator& AppDelegate::windowCoordinator() {
    if (!windowCoordinator_) {
        windowCoordinator_ = makeWindowCoordinator();
    }
    return *windowCoordinator_;
}

std::unique_ptr<QWidget> AppDelegate::makeMainWindowContent() {
    const QPointer self(this);
    // Starts from the standard set of workspaces and then replaces two of them, home and setup,
    // with ones that need the delegate's own objects. The replacements must come before the set is
    // moved into the window below.
    MainWindowWorkspaceFactories workspaces =
        MainWindowWorkspaceFactories::standard(&appState_, services_.workspaceServices());
    // Called with the navigation of the window that asks for the view, so the home view is not
    // tied to one fixed environment here. A vanished delegate yields null.
    workspaces.home = [self](const NavigationEnvironment& navigation) -> std::unique_ptr<QWidget> {
        return self ? self->makeHomeView(navigation) : nullptr;
    };
    // The page gets plain pointers to the application state, the view services and the model
    // manager, so these must outlive the window's content. The taskbar entry state is read once,
    // now, and passed along as a value.
    workspaces.setup = MainWindowWorkspaceFactories::setupWorkspace(
        SettingsPageEnvironment{
            .appState = &appState_,
            .services = &services_.viewServices(),
            .modelManager = &modelManager_,
            .onStartOnboarding =
                [self] {
                    if (self) {
                        self->windowCoordinator().showOnboarding();
                    }
                },
            .desktop = services_.desktop(),
            .taskbarEntry = taskbarEntryState(),
        },
        *settingsWindowNavigation_, clock_);
    // These are the same two navigation models that the window coordinator's operations drive.
    // That shared state is how a tab chosen from the tray, the pill or onboarding shows up in this
    // window.
    auto main = std::make_unique<MainWindow>(MainWindowView::Environment{
        .navigation = *mainWindowNavigation_,
        .setupNavigation = *settingsWindowNavigation_,
        .workspaceShortcutStore = services_.workspaceShortcuts(),
        .clock = clock_,
        .workspaces = std::move(workspaces),
    });
    // This is content for another window, so it takes the plain widget flag in place of the
    // top-level window flag that a main window carries by itself.
    main->setWindowFlags(Qt::Widget);
    // addMenu() takes no ownership of a menu it is handed, and release() gives up the
    // unique_ptr's. The menu's lifetime therefore rests on the menu bar passed to the factory.
    // Qt::WindowShortcut keeps the menu's shortcuts to the time when their window is active.
    main->menuBar()->addMenu(
        applicationCommands().makeApplicationMenu(Qt::WindowShortcut, main->menuBar()).release());
    return main;
}

// The Dictation workspace over the shell's own objects.
std::unique_ptr<QWidget> AppDelegate::makeHomeView(const NavigationEnvironment& navigation) {
    // Record and resume lead to the same calls as the popover's buttons, so dictation takes one
    // path wherever it was started.
    const QPointer self(this);
    return std::make_unique<MainWindowHomeView>(MainWindowHomeView::Environment{
        .appState = appState_,
        .modelManager = modelManager_,
        .permissions = services_.permissions(),
        .history = appState_.historyManager(),
        .modeManager = services_.modeManager(),
        .installContext = AppInstallContext::current(),
        .defaults = defaults_,
        .navigation = navigation,
        .onRecord =
            [self] {
                if (self) {
                    self->toggleRecording();
                }
            },
        .onResumeRecording =
            [self] {
                if (self) {
                    self->appState_.resumeRecording();
                }
            },
        .clock = clock_,
        .reduceMotion = services_.reduceMotion(),
        .desktop = services_.desktop().actions,
        .hotkeyRoad = services_.desktop().hotkeyRoad,
    });
}

// Takes over onFinish and moves it into the view. The environment is filled mostly with plain
// pointers to services, which must outlive the returned widget.
std::unique_ptr<QWidget> AppDelegate::makeOnboardingContent(std::function<void()> onFinish) {
    auto onboarding = std::make_unique<OnboardingView>(
        modelManager_, appState_, std::move(onFinish),
        OnboardingEnvironment{
            .permissions = &services_.permissions(),
            .accountManager = &services_.accountManager(),
            .modeManager = &services_.modeManager(),
            .diagnosticsStore = &services_.viewServices().diagnostics(),
            .apiKeyManager = &services_.viewServices().apiKeys(),
            .notifications = &services_.notificationCenter(),
            .clock = &clock_,
            .reduceMotion = services_.reduceMotion(),
            .listInputDevices =
                [devices = services_.desktop().audioDevices] {
                    // The devices are asked for at each call, not once when the view is built. The
                    // closure holds its own copy of the devices handle, so it needs no check that
                    // the delegate is alive.
                    return AudioCaptureManager::availableInputDevices(*devices);
                },
            .hotkeyRoad = services_.desktop().hotkeyRoad,
            .recordingActions = &recordingActions_,
            .makeInputEngine = services_.desktop().makeAudioInputEngine,
            .listInputSources =
                [devices = services_.desktop().audioDevices] {
                    return AudioSourceInventory::availableInputSources(*devices);
                },
            .systemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
            .waylandSession = WindowPlatformChoice::isWaylandSession(),
            .pasteIntoOtherApps = services_.desktop().pasteIntoOtherApps,
        });
    // A failed test dictation's fix opens its Setup page.
    NavigationEnvironment::install(*onboarding, mainWindowNavigationFromOutside());
    return onboarding;
}

// Navigation for views that sit outside the main window. Each operation goes through the delegate
// to bring the right window up, as well as choosing the page. The returned value can be copied
// freely: each copy carries the QPointer and does nothing once the delegate is gone.
NavigationEnvironment AppDelegate::mainWindowNavigationFromOutside() {
    const QPointer self(this);
    return {
        .navigateToMainTab =
            [self](MainWindowTab tab) {
                if (self) {
                    self->showMainWindow(tab);
                }
            },
        .showSettingsTab =
            [self](SettingsWindowTab tab) {
                if (self) {
                    self->windowCoordinator().showSetup(tab, self->entryPointPolicy());
                }
            },
        .showSettingsSection =
            [self](SettingsWindowTab tab, SettingsWindowSectionTarget target) {
                if (self) {
                    self->windowCoordinator().showSetup(tab, self->entryPointPolicy());
                    // Asked for right after showSetup, whose own tab change comes on a later turn.
                    // That change goes through showKeepingRequest, so for a section on the voice
                    // setup tab the order is: window requested, section recorded here, tab shown
                    // with the section still pending.
                    self->settingsWindowNavigation_->show(tab, target);
                }
            },
        .showModelRow =
            [self](const QString& modelId) {
                if (self) {
                    // A model row lives on the voice setup tab, so that tab is opened first and
                    // the row is requested after it, in the same way as a section.
                    self->windowCoordinator().showSetup(SettingsWindowTab::voiceSetup,
                                                        self->entryPointPolicy());
                    self->settingsWindowNavigation_->showModelRow(modelId);
                }
            },
    };
}

std::unique_ptr<AppWindowCoordinator> AppDelegate::makeWindowCoordinator() {
    const QPointer self(this);
    AppWindowCoordinator::Operations operations{
        .buildMainWindowContent = [self]() -> std::unique_ptr<QWidget> {
            // With the delegate gone the coordinator still gets a widget, an empty one, and so
            // need not handle null content.
            return self ? self->makeMainWindowContent() : std::make_unique<QWidget>();
        },
        .buildOnboardingContent =
            [self](std::function<void()> onFinish) -> std::unique_ptr<QWidget> {
            return self ? self->makeOnboardingContent(std::move(onFinish))
                        : std::make_unique<QWidget>();
        },
        .setOnboardingVisible =
            [self](bool visible) {
                if (self) {
                    // Hotkey routing is told when onboarding appears and when it goes away; both
                    // changes have to arrive, or routing would go on as if the earlier state still
                    // held.
                    self->hotkeys_.hotkeyShortcutRoutingCoordinatorStore().setOnboardingVisible(
                        visible);
                }
            },
        .updateDockVisibility =
            [self] {
                if (self) {
                    self->updateDockVisibility();
                }
            },
        .mainWindowClosed =
            [self] {
                if (self) {
                    self->mainWindowClosedWithoutTray();
                }
            },
        .resetHotkeyInteraction =
            [self] {
                if (self) {
                    self->interaction_.reset();
                }
            },
        .closePopover =
            [self] {
                if (self) {
                    self->closePopover();
                }
            },
        .showMainNavigation =
            [self](MainWindowTab tab) {
                if (self) {
                    self->mainWindowNavigation_->show(tab);
                }
            },
        // Presented on a later turn: a section or model row asked for on the
        // tab meanwhile stays asked for.
        .showSettingsNavigation =
            [self](SettingsWindowTab tab) {
                if (self) {
                    self->settingsWindowNavigation_->showKeepingRequest(tab);
                }
            },
        .ensureRegularActivationPolicy =
            [self] {
                if (self) {
                    self->setActivationPolicy(true);
                }
            },
        .currentEntryPointPolicy =
            [self, defaults = services_.defaults()] {
                // The closure carries its own copy of the defaults handle, because defaults_
                // cannot be reached through a null self. Without the delegate the policy is thus
                // still read from the stored preferences and not invented.
                return self ? self->entryPointPolicy()
                            : AppEntryPointPolicy::fromPreferences(AppPreferences(defaults));
            },
        .prepareWindow =
            [self](QWidget& window) {
                if (self) {
                    self->applyTaskbarState(window);
                }
            },
        .activateWindow = {},
        .reduceMotionEnabled = services_.reduceMotionEnabled(),
        .showMainWindowHandlerOverride = {},
        .schedulePresentation = {},
        .scheduleCloseHandling = {},
    };
    // The operations are moved into the coordinator, which keeps them for its lifetime; this is
    // why they check self at each call and not just once here.
    return std::make_unique<AppWindowCoordinator>(std::move(operations), defaults_, clock_);
}

AppBackgroundServicesCoordinator& AppDelegate::backgroundServicesCoordinator() {
    if (!backgroundServicesCoordinator_) {
        backgroundServicesCoordinator_ = makeBackgroundServicesCoordinator();
    }
    return *backgroundServicesCoordinator_;
}

// Gathers the operations for model loading, the watch folder and meeting post-processing. Those
// that capture only the watcher or the meeting capture make no check of the delegate, so both
// objects must outlive the coordinator.
std::unique_ptr<AppBackgroundServicesCoordinator> AppDelegate::makeBackgroundServicesCoordinator() {
    const QPointer self(this);
    WhisperModelManager& models = modelManager_;
    WatchFolderManager& watcher = watchFolder_;
    MeetingLiveCaptureSession& meetings = meetingCapture_;
    const std::shared_ptr<UserDefaultsStore> defaults = defaults_;
    AppBackgroundServicesCoordinator::Operations operations{
        .activeModel = [self, &models]() -> std::optional<WhisperModel> {
            // The model manager is captured by reference, and self serves only as the sign that it
            // may still be used. Once the delegate is gone there is no active model, and the next
            // operation reports nothing as downloaded.
            return self ? models.activeModel() : std::nullopt;
        },
        .isModelDownloaded =
            [self, &models](const WhisperModel& model) {
                return self && models.isDownloaded(model);
            },
        .loadModel = [self, &models](WhisperModel model) -> QCoro::Task<> {
            // A coroutine lambda's captures live in the closure and not in the coroutine frame.
            // Both self and models are therefore used only before the await, while the model, a
            // by-value parameter, is in the frame.
            if (!self) {
                co_return;
            }
            QCoro::Task<> loading = models.loadModel(std::move(model));
            co_await loading;
        },
        .logInfo =
            [](const QString& message) { qCInfo(lcAppDelegate, "%s", qUtf8Printable(message)); },
        .logWarning =
            [](const QString& message) {
                // The message is passed as an argument and not as the format, so a percent sign in
                // it is printed as it stands.
                qCCritical(lcAppDelegate, "%s", qUtf8Printable(message));
            },
        .setWatchFolderHandler =
            [&watcher](WatchFolderManager::FileHandler handler) {
                watcher.setOnFileDetected(std::move(handler));
            },
        .transcribeDetectedFile = [self](std::filesystem::path file) -> QCoro::Task<> {
            if (!self) {
                co_return;
            }
            // Marks the file as coming from the watch folder, which tells it apart from a file the
            // user picked.
            QCoro::Task<QString> transcribing = self->appState_.transcribeFile(
                std::move(file), FileTranscriptionSource::watchFolder);
            // The transcribed text is not used here. Awaiting serves to finish only when the
            // transcription has, and to pass a failure on to the coordinator.
            co_await transcribing;
        },
        .currentWatchFolderState =
            [defaults, &watcher] {
                // Reads the preferences and the watcher together at each call, so the coordinator
                // can compare what is wanted with what is running. With the preference on, a
                // stored path and isWatching false, for instance, it sees a watch that has yet to
                // start.
                return AppBackgroundServicesCoordinator::WatchFolderState{
                    .preferenceEnabled =
                        defaults->boolean(QString(AppPreferencesKeys::watchFolderEnabled)),
                    .storedPath = defaults->string(QString(AppPreferencesKeys::watchFolderPath)),
                    .isWatching = watcher.isWatching(),
                    .currentPath = watcher.currentPath(),
                    .defaultPath = watcher.defaultWatchFolderPath(),
                };
            },
        .startWatching = [&watcher](const QString& path) { watcher.startWatching(path); },
        .stopWatching = [&watcher] { watcher.stopWatching(); },
        .setWatchFolderError =
            [&watcher](std::optional<QString> error) { watcher.setLastError(std::move(error)); },
        .hasMeetingPostProcessorFactory =
            [&meetings] { return meetings.hasPostProcessorFactory(); },
        .installMeetingPostProcessorFactory =
            [&meetings](MeetingLiveCaptureSession::PostProcessorFactory factory) {
                meetings.setPostProcessorFactory(std::move(factory));
            },
        .makeMeetingPostProcessorFactory =
            [self, defaults, &meetingStore = services_.meetingStore(),
             &transport = services_.providerTransport()] {
                // The factory may be used long after this call, so it receives a QPointer to the
                // application state, empty if the delegate has already gone, and not a reference.
                return makeAppMeetingPostProcessorFactory(
                    self ? QPointer<AppState>(&self->appState_) : QPointer<AppState>(), defaults,
                    meetingStore, transport);
            },
        .supportsWatchFolder =
            [] {
                // Asks about the direct channel by name, so the answer does not depend on how this
                // copy was installed.
                return supports(AppDistributionChannel::direct,
                                AppDistributionCapability::watchFolder);
            },
    };
    return std::make_unique<AppBackgroundServicesCoordinator>(std::move(operations));
}

// Packs the shutdown steps for the sequence, which decides when each one runs. The dictation step
// uses this directly, so the delegate must outlive the sequence.
std::unique_ptr<AppTerminationSequence> AppDelegate::makeTerminationSequence() {
    MeetingLiveCaptureSession& meetings = meetingCapture_;
    WhisperModelManager& models = modelManager_;
    const QPointer self(this);
    // Copied and not moved, so environment_ keeps its function and a sequence can be made again.
    std::function<void()> exit = environment_.exit;
    if (!exit) {
        exit = [] {
            // Asks the event loop to end with code 0 and then returns, so main() still finishes in
            // the normal way.
            QCoreApplication::exit(0);
        };
    }
    // The operations are matched by position: two steps of the same type could be swapped here
    // without a compile error.
    return std::make_unique<AppTerminationSequence>(
        AppTerminationSequence::Operations{
            [&meetings] { return meetings.finishForTermination(); },
            [&models] { return models.unloadModel(); },
            [self] {
                if (self) {
                    self->applicationWillTerminate();
                }
            },
            std::move(exit),
            [this] { return finishDictationForTermination(); },
        },
        clock_);
}

// Builds the pill's controller with the shared clock, the desktop's window hints and the callbacks
// that lead from the pill to other windows.
void AppDelegate::setupPillWindow() {
    const QPointer self(this);
    RecordingPillWindowController::Environment pill;
    pill.clock = &clock_;
    pill.windowHints = services_.desktop().floatingWindowHints;
    pill.desktop = services_.desktop().actions;
    // The callbacks below hold copies of this value. Its operations check for the delegate
    // themselves, so only the history callback, which calls the delegate directly, needs a check
    // of its own.
    const NavigationEnvironment navigation = mainWindowNavigationFromOutside();
    pillWindowController_ = std::make_unique<RecordingPillWindowController>(
        appState_,
        RecordingPillWindowController::Callbacks{
            [navigation] { navigation.showSettingsTab(SettingsWindowTab::voiceSetup); },
            [self] {
                if (self) {
                    self->windowCoordinator().showHistory(self->entryPointPolicy());
                }
            },
            [navigation](SettingsWindowTab tab, std::optional<SettingsWindowSectionTarget> target) {
                // The section is optional: with one, the page opens at that section; without one,
                // only the tab changes and no section is requested.
                if (target) {
                    navigation.showSettingsSection(tab, *target);
                } else {
                    navigation.showSettingsTab(tab);
                }
            },
            navigation.navigateToMainTab,
            navigation.showModelRow,
        },
        std::move(pill));
}

} // namespace velmora
