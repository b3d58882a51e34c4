/*
 * Runs the application from launch to termination, connecting settings, recording state, hotkeys,
 * tray, pill and windows. The launch sets up the interface and the hotkey roads, then connects the
 * signals through which recordingStateChanged and defaultsChanged pass later changes on. A quit
 * goes from requestQuit, by way of a question while something is being captured, to the
 * termination sequence. Two flags bound the active time: commands are turned away until launched_
 * is set, and deferred work checks terminated_ before it acts. keepsDictationOnQuit_ decides
 * whether a running take is finished or discarded.
 */
#include "AppDelegate.h"

#include "AppBackgroundServicesCoordinator.h"
#include "AppDelegateLog.h"
#include "AppHotkeyRoadStatus.h"
#include "AppTerminationSequence.h"
#include "AppURLDispatcher.h"
#include "AppWindowCoordinator.h"
#include "ApplicationServices.h"
#include "HotkeyRoads.h"
#include "Velmora/Models/AppShortcutExecutionWiring.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Services/Shortcuts/ApplicationKeyMonitor.h"
#include "Velmora/Services/Updates/MessageBoxUpdaterUserDriver.h"
#include "Velmora/Views/MenuBar/MenuBarPopover.h"
#include "Velmora/Views/QuitWhileCapturingQuestion.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Velmora/Views/RecordingPill/RecordingPillWindowController.h"
#include "VelmoraApp.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppReopenPolicy.h"
#include "VelmoraCore/AppProfile/DantrelEnvironment.h"
#include "VelmoraCore/Dictation/InterruptedTakeRecovery.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/FileTranscription/TempFileCleanup.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Onboarding/LaunchBehavior.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/X11/X11TaskbarState.h"
#include "VelmoraCore/Platform/X11/X11WindowActivation.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/PreferencesChangeDetector.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowNavigationModel.h"
#include "VelmoraCore/Recording/DictationTakeFile.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadGuide.h"
#include "VelmoraCore/Support/Process/ProcessHeap.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/System/Diagnostics/AnalyticsManager.h"
#include "VelmoraCore/System/Diagnostics/CrashReporter.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Updates/UpdateBundle.h"
#include "VelmoraCore/Updates/UpdateManager.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorosignal.h>

#include <utility>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// How long after the launch's first quiet moment the work it started in the
// background (the account, the permissions, the stale files) has ended.
constexpr auto launchSettleTime = 2s;

// Whether the recording hotkey or its behaviour is among the changed
// settings: only then does a press in progress start over.
bool changesTheRecordingHotkey(const QSet<QString>& changed) {
    for (const QLatin1StringView key :
         {AppPreferencesKeys::hotkeyKeyCode, AppPreferencesKeys::hotkeyModifiers,
          AppPreferencesKeys::hotkeyInteractionBehavior}) {
        if (changed.contains(QString(key))) {
            return true;
        }
    }
    return false;
}

// A box over `window` (the screen's centre for none), out of the taskbar.
MessageBoxOwner ownedBy(QWidget* window) {
    // winId() creates the native window if the box has none yet, so the taskbar state has a window
    // to go on even before the box is shown.
    return {.window = window, .prepareWindow = [](QWidget& box) {
                X11TaskbarState::setSkipsTaskbar(box.winId(), true);
            }};
}

} // namespace

// Many of the lambdas passed to the members here capture this and read other members only when
// they are called. None of them may be called during construction, when the members they read may
// not exist yet.
AppDelegate::AppDelegate(const ApplicationServices& services, Environment environment,
                         QObject* parent)
    : QObject(parent)
    , services_(services)
    , environment_(std::move(environment))
    , defaults_(services.defaults())
    , clock_(services.clock())
    , appState_(services.appState())
    , modelManager_(services.modelManager())
    , meetingCapture_(services.meetingCapture())
    , watchFolder_(services.watchFolder())
    , updateManager_(services.updateManager())
    , preferencesChangeDetector_(services.preferencesChangeDetector())
    , recordingActions_(
          appState_, [this] { return showsPillDuringRecording(); }, [this] { closePopover(); },
          [this] {
              // The recording actions can ask for the pill while there is no controller, for
              // instance before the launch has set one up; the request is then dropped.
              if (pillWindowController_) {
                  pillWindowController_->showPill();
              }
          })
    , interaction_(HotkeyInteractionBehavior::automatic, recordingActions_,
                   ScheduledHandle::delayedMainActorTask(clock_))
    , hotkeyRoads_(services.hotkeyRoads())
    // Each installation takes the road the roads chose last.
    , hotkeys_(
          HotkeyService::Roads{
              [this](AppHotkeyEventTapCoordinator::EventHandlers handlers,
                     std::vector<GlobalHotkeyChord> chords) {
                  return hotkeyRoads_.installation()(std::move(handlers), std::move(chords));
              },
              AppHotkeyMonitorCoordinator::observingMonitor(
                  hotkeyRoads_.observingSource(), &ApplicationKeyMonitor::isApplicationActive),
              ApplicationKeyMonitor::localMonitor(),
              AppHotkeyMonitorCoordinator::repeatingTimer(clock_),
              AppHotkeyEventTapCoordinator::defaultMaxInstallationRetries,
          },
          HotkeyService::Operations{
              .postToMain = {},
              .executeShortcut =
                  [this](const AppHotkeyShortcutRoutingCoordinator::Match& match) {
                      shortcutExecutionCoordinator().execute(match);
                  },
              .sendError =
                  [this](const QString& message) { services_.notifications().sendError(message); },
              .currentChords = {},
              .accessibilityTrusted = {},
              .inputMonitoringGranted = {},
          },
          defaults_, interaction_, clock_)
    , modifierHotkey_(
          hotkeyRoads_, services.hotkeyRoadStatus(), defaults_, interaction_, clock_,
          AppHotkeyMonitorCoordinator::observingMonitor(
              hotkeyRoads_.observingSource(), &ApplicationKeyMonitor::isApplicationActive),
          ApplicationKeyMonitor::localMonitor(), [this] {
              // Both conditions are read at each call, so the answer follows a shortcut capture or
              // the onboarding window as it opens and closes, with nothing to keep in step.
              return ShortcutCaptureState::isCapturing() ||
                     hotkeys_.hotkeyShortcutRoutingCoordinatorStore()
                         .coordinator()
                         ->isOnboardingVisible();
          }) {
    mainWindowNavigation_ =
        std::make_unique<MainWindowNavigationModel>(MainWindowTab::home, defaults_);
    settingsWindowNavigation_ =
        std::make_unique<SettingsWindowNavigationModel>(SettingsWindowTab::voiceSetup, defaults_);
}

// Gives the hotkey service two functions that subscribe a handler to a permission's changes and
// return the connection, and a callback that resizes the popover if there is one. Runs at launch
// and again whenever followHotkeyRoad has torn the hotkeys down.
void AppDelegate::followPermissions() {
    hotkeys_.startPermissionRecovery(
        [this](std::function<void(PermissionStatus)> handler) {
            return connect(&services_.permissions(),
                           &PermissionsManager::inputMonitoringStatusChanged, this,
                           std::move(handler));
        },
        [this](std::function<void(PermissionStatus)> handler) {
            return connect(&services_.permissions(),
                           &PermissionsManager::accessibilityStatusChanged, this,
                           std::move(handler));
        },
        [this] {
            if (popover_) {
                popover_->setContentHeight(menuBarPopoverHeight());
            }
        });
}

// Moves the global hotkey to the road just chosen. At the first choice there may be no
// installation yet, and the code goes straight to the setup. Otherwise the old one is torn down
// and the permissions are followed anew before the hotkey is installed again.
void AppDelegate::followHotkeyRoad() {
    if (terminated_) {
        return;
    }
    // A recording that runs goes on; the new road's hotkey or the pill
    // ends it.
    if (hotkeys_.hotkeyEventTapCoordinator().hasInstallation()) {
        hotkeys_.tearDown();
        followPermissions();
    }
    // Failed attempts on the previous road must not use up the retries of the new one.
    hotkeys_.hotkeyEventTapCoordinator().resetInstallationRetryCount();
    hotkeys_.setupGlobalHotkey();
}

bool AppDelegate::applicationReceivedHotkeyCommand(const LaunchedHotkeyCommand& command) {
    // Before the launch no road takes commands; during it the roads hold
    // them until the first choice.
    return launched_ && hotkeyRoads_.receive(command);
}

bool AppDelegate::applicationTakesHotkeyCommands() const {
    // Stricter than applicationReceivedHotkeyCommand, which does not look at the onboarding. While
    // the onboarding is visible this answers false, and refuseHotkeyCommand gives that as the
    // reason.
    return launched_ && !isOnboardingShown() && hotkeyRoads_.takesCommands();
}

QString AppDelegate::refuseHotkeyCommand() {
    // The setup is named as the reason only after the launch; in every other case, the time before
    // the launch included, the roads word the refusal.
    if (launched_ && isOnboardingShown()) {
        return QStringLiteral("its first-run setup is open, and the hotkey works once it is "
                              "finished");
    }
    return hotkeyRoads_.refuseCommand();
}

bool AppDelegate::isOnboardingShown() const {
    return hotkeys_.hotkeyShortcutRoutingCoordinatorStore().coordinator()->isOnboardingVisible();
}

HotkeyRoad AppDelegate::hotkeyRoad() const {
    // Until the roads have chosen, their first guess stands in, so a caller gets a road at any
    // time.
    return hotkeyRoads_.road().value_or(hotkeyRoads_.firstGuess());
}

GlobalShortcutsHotkeySource* AppDelegate::portalHotkeySource() const {
    return hotkeyRoads_.portalSource();
}

AppDelegate::~AppDelegate() {
    // If the delegate is destroyed without a termination, the same cleanup runs here while its
    // members still exist. applicationWillTerminate sets terminated_, which keeps the destructor
    // from running it a second time.
    if (!terminated_) {
        applicationWillTerminate();
    }
    // The pill and the windows follow the state; they go first.
    pillWindowController_.reset();
    windowCoordinator_.reset();
    popover_.reset();
    statusItem_.reset();
}

void AppDelegate::applicationDidFinishLaunching() {
    // A second call would connect every signal again, and each change would then be handled twice.
    if (launched_) {
        return;
    }
    launched_ = true;
    const AppPreferences preferences(defaults_);
    // False only when the tray icon is on and the dock icon off. Whether a tray exists and whether
    // the onboarding is open are not considered here; updateDockVisibility takes them in through
    // keepsTaskbarEntry.
    regularActivationPolicy_ = !(preferences.showMenuBarIcon() && !preferences.showDockIcon());

    resetStandaloneModifierHotkeyState();
    interaction_.refresh(preferences.hotkeyInteractionBehavior());

    services_.crashReporter().initialize();
    // The driver is shared and may outlive the delegate. The QPointer then reads as null, and the
    // driver gets an empty owner instead of a call on a destroyed object.
    updateManager_.setUserDriver(std::make_shared<MessageBoxUpdaterUserDriver>(
        [self = QPointer(this)] { return self ? self->updaterOwner() : MessageBoxOwner{}; }));
    updateManager_.initialize(UpdateBundle::main());
    services_.analytics().initialize();
    DantrelEnvironment::assertReleaseConfiguration(AppDistributionChannel::direct);
    // The stored session comes back in a later turn of the event loop, not
    // awaited: the launch goes on, and reading the keychain does not hold
    // up the tray icon and the hotkey.
    QTimer::singleShot(0, this, [this] {
        // The timer is dropped when this object is destroyed, but not when the application has
        // merely begun to terminate, so that case is tested here.
        if (terminated_) {
            return;
        }
        QCoro::Task<> restoring = services_.accountManager().restore();
        QCoro::connect(std::move(restoring), this, [] {});
    });

    setupMenuBar();
    setupPillWindow();

    services_.permissions().syncAll();
    followPermissions();
    // Connected before start(), so a road announced during that call is not missed. The launch
    // does not install the hotkey itself: followHotkeyRoad does so once a road is announced.
    connect(&hotkeyRoads_, &HotkeyRoads::roadChanged, this, &AppDelegate::followHotkeyRoad);
    if (services_.desktop().hotkeyRoad) {
        // The tray names the chord the road now knows to start a recording.
        connect(services_.desktop().hotkeyRoad.get(), &HotkeyRoadStatus::changed, this,
                [this] { updateMenuBarIcon(appState_.recordingState()); });
    }
    hotkeyRoads_.start();

    // The callbacks below are stored in the application state, which the delegate only refers to
    // and which may outlive it. They hold a QPointer for that reason and do nothing, or give an
    // empty owner, once the delegate is gone.
    const QPointer self(this);
    appState_.onStopRecording = [self] {
        if (self) {
            self->toggleRecording();
        }
    };
    appState_.agentConfirmationOwner = [self] {
        return self ? self->agentConfirmationOwner() : MessageBoxOwner{};
    };
    connect(&appState_, &AppState::recordingStateChanged, this,
            &AppDelegate::recordingStateChanged);
    // Queued, so a change is applied in a later turn of the event loop and not inside the code
    // that stored it. A value stored while handlePreferencesChanged runs therefore cannot call it
    // recursively.
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, &AppDelegate::defaultsChanged,
            Qt::QueuedConnection);

    const LaunchBehavior launch =
        LaunchBehavior::fromPreferences(preferences, QSystemTrayIcon::isSystemTrayAvailable());

    takeInLeftRecordings();
    backgroundServicesCoordinator().start();

    // The onboarding takes precedence over the main window. With neither asked for, the launch
    // opens no window.
    if (launch.shouldShowOnboarding) {
        windowCoordinator().showOnboarding();
    } else if (launch.shouldCreateMainWindow) {
        showMainWindow(MainWindowTab::home);
    }
    qCInfo(lcAppDelegate, "Velmora launched successfully");
    // What the first recording shows is made ready once the event loop has
    // put the tray icon on screen and has nothing else to do.
    whenIdle([this] {
        // Runs in a later turn of the event loop, when the application may already have
        // terminated; preparing a window would then be pointless.
        if (pillWindowController_ && !terminated_) {
            pillWindowController_->prepareWindow();
        }
        // What the launch allocated and let go then goes back to the system:
        // the program idles in the tray at the size of what it keeps.
        QTimer::singleShot(launchSettleTime, this, [] { ProcessHeap::returnFreePages(); });
    });
}

// Takes in dictation takes an earlier run left behind, then clears stale files from the same
// folder. The recovery finishes before the cleanup starts on another thread, so the cleanup cannot
// remove a file the recovery is still working on.
void AppDelegate::takeInLeftRecordings() {
    const std::filesystem::path folder = DictationTakeFile::folder();
    const InterruptedTakeRecovery::Outcome takes = InterruptedTakeRecovery::recoverTakes(
        folder, {services_.transcriptionHistory(), *services_.retainedRecordings()},
        {
            .backend = appState_.currentFileTranscriptionBackendDisplayName(),
            .modelName = appState_.currentFileTranscriptionModelName(),
            .modeName = services_.modeManager().activeMode().name,
        });
    if (takes.recovered > 0) {
        qCInfo(lcAppDelegate, "Recovered %d interrupted dictation take(s)", takes.recovered);
    }
    // Dropping the future does not wait for the work, unlike one from std::async, so the launch
    // goes on. The lambda captures copies and not this, because it may still run after the
    // delegate is gone.
    [[maybe_unused]] const QFuture<void> cleanup =
        QtConcurrent::run([folder, files = services_.fileOperations()] {
            const int removed = TempFileCleanup::cleanupStaleTempFiles(folder, 300, files);
            if (removed > 0) {
                qCInfo(lcAppDelegate, "Cleaned up %d stale temp file(s) from previous sessions",
                       removed);
            }
        });
}

// Runs the work once, after the event loop has first run out of things to do. Without an event
// dispatcher there is no such moment to wait for, so the work runs at once, before this method
// returns.
void AppDelegate::whenIdle(std::function<void()> work) {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) {
        work();
        return;
    }
    // The slot has to cut its own connection, but connect() returns it only after the lambda has
    // been made. The shared pointer is captured empty and filled afterwards. Without the
    // disconnect, the work would run again each time the loop goes idle.
    const auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    [this, once, work = std::move(work)] {
                        disconnect(*once);
                        // Not while the loop is about to block: in a turn of its own.
                        QTimer::singleShot(0, this, work);
                    });
}

void AppDelegate::recordingStateChanged() {
    const RecordingState& state = appState_.recordingState();
    // Escape is taken before the pill can appear: a user who sees the pill
    // and presses Escape at once cancels, and the key never reaches another
    // window instead.
    const RecordingState::Case phase = state.stateCase();
    // Paused and starting count as recording, processing does not. The hotkeys get two flags: true
    // and true during a take, false and true while it is processed, false and false otherwise.
    const bool isRecording = phase == RecordingState::Case::starting ||
                             phase == RecordingState::Case::recording ||
                             phase == RecordingState::Case::paused;
    hotkeys_.recordingStateChanged(isRecording,
                                   isRecording || phase == RecordingState::Case::processing);
    recordingActionCoordinator().recordingStateChanged(state.stateCase());
    updateMenuBarIcon(state);
    if (popover_) {
        popover_->setContentHeight(menuBarPopoverHeight());
    }
}

void AppDelegate::defaultsChanged() {
    const QSet<QString> changed = preferencesChangeDetector_.changedKeys();
    // A signal for which the detector reports no changed key ends here, and none of the settings
    // are applied again.
    if (!changed.isEmpty()) {
        QStringList keys(changed.begin(), changed.end());
        // A QSet has no fixed order; sorting makes the log line the same for the same set of keys.
        keys.sort();
        qCDebug(lcAppDelegate, "Changed settings: %s", qUtf8Printable(keys.join(u',')));
        handlePreferencesChanged(changed);
    }
}

// Applies all settings anew whichever key changed, with one exception: the state of the recording
// hotkey is reset only when one of its own keys is in the set.
void AppDelegate::handlePreferencesChanged(const QSet<QString>& changed) {
    qCInfo(lcAppDelegate, "Applying changed settings");
    appState_.setSelectedBackend(appState_.resolvedBackendForCurrentConfiguration());
    hotkeys_.refreshShortcutRoutingCoordinator();
    const AppPreferences preferences(defaults_);
    // A hold in progress outlives a change of other settings (the engine
    // choice a launch stores, say).
    if (changesTheRecordingHotkey(changed)) {
        resetStandaloneModifierHotkeyState();
        interaction_.refresh(preferences.hotkeyInteractionBehavior());
    }
    updateMenuBarVisibility();
    updateDockVisibility();
    // Harmless for changes that have nothing to do with the folder: the coordinator compares the
    // running watch with the settings and starts a new one only if they differ.
    backgroundServicesCoordinator().refreshWatchFolder();
    if (pillWindowController_) {
        pillWindowController_->handlePreferenceUpdate(showsPillDuringRecording());
    }
}

bool AppDelegate::showsPillDuringRecording() const {
    const QVariant stored = defaults_->object(QString(AppPreferencesKeys::showPillDuringRecording));
    // Only a stored Boolean is obeyed. A missing value, or one of another type, shows the pill, so
    // the default is true without having to be written to the store.
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : true;
}

void AppDelegate::updateDockVisibility() {
    const AppPreferences preferences(defaults_);
    // Without a tray to show the icon in, the windows are the only way back:
    // they stay on the taskbar.
    const bool regular = preferences.showDockIcon() || keepsTaskbarEntry();
    // Without a change of policy the windows are left alone, so this can be called after every
    // change of settings.
    if (regular != regularActivationPolicy_) {
        setActivationPolicy(regular);
    }
}

// True when the taskbar entry must stay whatever the user chose: the tray icon is turned off, the
// desktop has no tray, or the onboarding is visible. With the tray icon on and a tray present,
// closing the onboarding is enough to make it false.
bool AppDelegate::keepsTaskbarEntry() const {
    const AppPreferences preferences(defaults_);
    // Reads the member directly and allows for null, since the question can come up before any
    // window exists.
    const QWidget* onboarding =
        windowCoordinator_ ? windowCoordinator_->onboardingWindow() : nullptr;
    return !preferences.showMenuBarIcon() || !QSystemTrayIcon::isSystemTrayAvailable() ||
           (onboarding != nullptr && onboarding->isVisible());
}

TaskbarEntryState AppDelegate::taskbarEntryState() {
    // The returned functions may be kept longer than the delegate lives. Once it is gone, both
    // questions answer false and choose does nothing.
    const QPointer self(this);
    return TaskbarEntryState{
        .isShown = [self] { return self && self->regularActivationPolicy_; },
        .isKept = [self] { return self && self->keepsTaskbarEntry(); },
        .choose =
            [self](bool show) {
                if (self) {
                    // The preference is stored first because updateDockVisibility reads it back.
                    // The direct call applies the choice at once, without waiting for the queued
                    // settings signal. Choosing false does not remove the entry while
                    // keepsTaskbarEntry is true.
                    AppPreferences(self->defaults_).setShowDockIcon(show);
                    self->updateDockVisibility();
                }
            },
    };
}

void AppDelegate::setActivationPolicy(bool regular) {
    // Set before the loop, because applyTaskbarState reads this member and not the argument.
    // Without a window coordinator the policy is only remembered.
    regularActivationPolicy_ = regular;
    if (!windowCoordinator_) {
        return;
    }
    for (QWidget* window :
         {windowCoordinator_->mainWindow(), windowCoordinator_->onboardingWindow()}) {
        if (window != nullptr) {
            applyTaskbarState(*window);
        }
    }
}

void AppDelegate::applyTaskbarState(QWidget& window) const {
    X11TaskbarState::setSkipsTaskbar(window.winId(), !regularActivationPolicy_);
}

void AppDelegate::applicationShouldHandleReopen() {
    QWidget* main = windowCoordinator().mainWindow();
    QWidget* onboarding = windowCoordinator().onboardingWindow();
    const bool mainVisible = main != nullptr && main->isVisible();
    const bool onboardingVisible = onboarding != nullptr && onboarding->isVisible();
    // The policy has to answer showMainWindow whenever neither window is visible: past this
    // branch, main is dereferenced if the onboarding is not visible, and it may be null.
    if (AppReopenPolicy::action(mainVisible, false, onboardingVisible) ==
        AppReopenAction::showMainWindow) {
        showMainWindow(std::nullopt);
        return;
    }
    // The windows stay as they are, in front: on X11 nothing raises a program
    // that was started again, so its window asks the window manager itself.
    QWidget& front = onboardingVisible ? *onboarding : *main;
    front.show();
    front.raise();
    front.activateWindow();
    reopenActivation_ = X11WindowActivation::requestWindow(front.winId());
}

void AppDelegate::mainWindowClosedWithoutTray() {
    // Tells the user at most once per run, and only if the tray icon is wanted but the desktop has
    // no tray to show it. A user who turned the icon off is not told.
    if (toldRunningWithoutTray_ || terminated_ || !AppPreferences(defaults_).showMenuBarIcon() ||
        QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    toldRunningWithoutTray_ = true;
    const HotkeyRoadStatus* const road = services_.desktop().hotkeyRoad.get();
    // True when no road status is known or the road's reach is "delivers"; false only for a known
    // road with another reach.
    services_.notifications().sendStillRunningWithoutTray(
        road == nullptr || HotkeyRoadGuide::reachOf(*road) == HotkeyReach::delivers);
}

void AppDelegate::applicationOpenURLs(const QList<QUrl>& urls) {
    // Made at the first URL and kept for later ones. Its operations capture this directly, which
    // holds because the delegate owns the dispatcher.
    if (!urlDispatcher_) {
        urlDispatcher_ = std::make_unique<AppURLDispatcher>(
            AppURLDispatcher::Operations{
                [this] { return appState_.isActiveRecording(); },
                [this] {
                    return appState_.recordingState().stateCase() ==
                           RecordingState::Case::processing;
                },
                [this] { toggleRecording(); },
                [this](const std::filesystem::path& file) { appState_.transcribeFile(file); },
                [this](QUrl url) {
                    return services_.accountManager().handleAuthCallback(std::move(url));
                },
            },
            defaults_, services_.modeManager());
    }
    urlDispatcher_->open(urls);
}

void AppDelegate::toggleRecording() {
    recordingActionCoordinator().toggle();
}

void AppDelegate::showMainWindow(std::optional<MainWindowTab> tab) {
    windowCoordinator().showMainWindow(tab, entryPointPolicy());
}

VelmoraApp AppDelegate::applicationCommands() {
    // The result is handed out by value and may outlive the delegate, so its handlers check the
    // pointer before they call back.
    const QPointer self(this);
    return VelmoraApp(services_.interfaceShortcuts(), updateManager_,
                      VelmoraApp::Handlers{
                          .openSettings =
                              [self] {
                                  if (self) {
                                      self->showSettingsWindow();
                                  }
                              },
                          .quit =
                              [self] {
                                  if (self) {
                                      self->requestQuit();
                                  }
                              },
                      });
}

void AppDelegate::showSettingsWindow() {
    windowCoordinator().showSetup(SettingsWindowTab::voiceSetup, entryPointPolicy());
}

AppEntryPointPolicy AppDelegate::entryPointPolicy() const {
    return AppEntryPointPolicy::fromPreferences(AppPreferences(defaults_));
}

void AppDelegate::resetStandaloneModifierHotkeyState() {
    interaction_.resetStandaloneModifierHotkeyState();
}

void AppDelegate::requestTermination() {
    // One sequence serves all requests, so a repeated request reaches the one already under way,
    // and requestTerminationWithoutAsking can ask it whether a termination is running.
    if (!terminationSequence_) {
        terminationSequence_ = makeTerminationSequence();
    }
    terminationSequence_->requestTermination();
}

// Asks before quitting only while a dictation or a meeting is being captured. The answer comes
// through a callback, so this method returns with the question still open, and termination starts
// from the callback if the user agrees.
void AppDelegate::requestQuit() {
    closePopover();
    const QuitWhileCapturingQuestion::Capture capture =
        QuitWhileCapturingQuestion::runningCapture(appState_.recordingState(), meetingCaptures());
    if (capture == QuitWhileCapturingQuestion::Capture::none) {
        requestTermination();
        return;
    }
    // A further quit while the question is open brings it to the front instead of asking twice.
    if (quitQuestion_) {
        quitQuestion_->raise();
        quitQuestion_->activateWindow();
        return;
    }
    quitQuestion_ =
        QuitWhileCapturingQuestion::present(capture, quitQuestionOwner(), [this](bool quits) {
            // Gone after the event that answered it.
            quitQuestion_.release()->deleteLater();
            // The question has been released by now, so after a refusal the next quit asks anew.
            // Agreement leaves keepsDictationOnQuit_ as it is; while that is false, the
            // termination discards the take.
            if (quits) {
                requestTermination();
            }
        });
}

void AppDelegate::requestTerminationWithoutAsking() {
    // The flag is set only if no termination is running. A user who has just agreed to discard the
    // take has started one, and this later request must not turn that decision around.
    if (!terminationSequence_ || !terminationSequence_->isTerminating()) {
        keepsDictationOnQuit_ = true;
    }
    requestTermination();
}

QWidget* AppDelegate::shownMainWindow() const {
    QWidget* main = windowCoordinator_ ? windowCoordinator_->mainWindow() : nullptr;
    return main != nullptr && main->isVisible() ? main : nullptr;
}

QWidget* AppDelegate::shownPill() const {
    return pillWindowController_ && pillWindowController_->isVisible()
               ? pillWindowController_->window()
               : nullptr;
}

MessageBoxOwner AppDelegate::quitQuestionOwner() const {
    // The main window comes first here and the pill second; agentConfirmationOwner has it the
    // other way round. With neither shown, the owner's window is null.
    QWidget* const main = shownMainWindow();
    return ownedBy(main != nullptr ? main : shownPill());
}

MessageBoxOwner AppDelegate::agentConfirmationOwner() const {
    QWidget* const pill = shownPill();
    return ownedBy(pill != nullptr ? pill : shownMainWindow());
}

MessageBoxOwner AppDelegate::updaterOwner() const {
    return ownedBy(shownMainWindow());
}

bool AppDelegate::meetingCaptures() const {
    const MeetingLiveCapturePhase phase = meetingCapture_.phase();
    // Only these two phases count as a capture; in any other, a meeting gives requestQuit no
    // reason to ask.
    return phase == MeetingLiveCapturePhase::starting ||
           phase == MeetingLiveCapturePhase::capturing;
}

// Ends the dictation before the program quits. Either the take is discarded at once, or it is
// stopped and the coroutine waits until it has also been processed.
QCoro::Task<> AppDelegate::finishDictationForTermination() {
    if (!keepsDictationOnQuit_) {
        // The user was asked, and agreed that quitting discards the take.
        appState_.discardRecordingForQuit();
        co_return;
    }
    // The delegate may be destroyed while the coroutine is suspended. The loop therefore tests
    // self first after each wake-up and reaches the recording state through a local reference, not
    // through a member.
    const QPointer self(this);
    AppState& state = appState_;
    const RecordingState::Case now = state.recordingState().stateCase();
    if (now == RecordingState::Case::recording || now == RecordingState::Case::paused) {
        state.stopRecording();
    }
    // Until the take is transcribed, delivered and in the library.
    const auto busy = [&state] {
        return state.isActiveRecording() ||
               state.recordingState().stateCase() == RecordingState::Case::processing;
    };
    // The state is tested before each wait: if the take is already finished, no further signal
    // need come, and waiting for one could hang the quit. A loop is needed because the change from
    // recording to processing also wakes the coroutine.
    while (self && busy()) {
        co_await qCoro(&state, &AppState::recordingStateChanged);
    }
}

void AppDelegate::applicationWillTerminate() {
    // Set before anything is taken down, so that a road change or a delayed launch task arriving
    // from now on returns early and does not, for instance, install the hotkey again.
    terminated_ = true;
    // A take begun since the user agreed to discard goes the same way; one
    // nobody was asked about stays in its file for the next launch.
    if (!keepsDictationOnQuit_) {
        appState_.discardRecordingForQuit();
    }
    hotkeys_.tearDown();
    modifierHotkey_.stop();
    disconnect(defaults_.get(), &UserDefaultsStore::valueChanged, this,
               &AppDelegate::defaultsChanged);
    // With an empty handler, a file the watcher still finds is no longer passed on.
    watchFolder_.setOnFileDetected({});
    if (windowCoordinator_) {
        windowCoordinator_->tearDown();
    }
    qCInfo(lcAppDelegate, "Velmora terminated");
}

} // namespace velmora
