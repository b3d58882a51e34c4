#pragma once

#include "Velmora/App/AppStoreModifierHotkeyRoad.h"
#include "Velmora/Design/MessageBoxOwner.h"
#include "Velmora/Views/Settings/General/TaskbarEntryState.h"
#include "VelmoraCore/AppProfile/AppEntryPointPolicy.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeyCommand.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppRecordingActionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppShortcutExecutionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyService.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class QWidget;

namespace velmora {

class AppBackgroundServicesCoordinator;
class ApplicationServices;
class AccountManager;
class AppState;
class AppTerminationSequence;
class AppURLDispatcher;
class AppWindowCoordinator;
class GlobalShortcutsHotkeySource;
class HotkeyRoads;
class ContinuousClock;
class MainWindowNavigationModel;
class MeetingLiveCaptureSession;
struct NavigationEnvironment;
class MenuBarPopover;
class PreferencesChangeDetector;
class RecordingPillWindowController;
class RecordingState;
class SettingsWindowNavigationModel;
class TrayMenu;
class UpdateManager;
class UserDefaultsStore;
class VelmoraApp;
class WatchFolderManager;
class WhisperModelManager;
class WorkspaceReadiness;
class X11WindowActivation;

// The running application's shell over the services the composition root
// built: builds its own hotkey, window and tray objects, launches in order
// (tray icon and popover, recording pill, global hotkey on the road the
// root's hotkey roads choose, set up again at each change, state and settings
// subscriptions, background services, the first window), hands the
// services on to the windows, the pill and the tray's views, keeps the tray
// icon in step with the recording, re-applies the watched settings when
// they change, decides whether the windows have a taskbar entry, and ends
// the application through one bounded quit. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // What the shell runs on besides the services; an empty field takes the
    // application's own.
    struct Environment {
        // Ends the event loop (QCoreApplication::exit(0) when empty).
        std::function<void()> exit;
    };

    // `services` outlives the delegate.
    explicit AppDelegate(const ApplicationServices& services, Environment environment = {},
                         QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence, once. The pill is made ready afterwards, at the
    // event loop's first quiet moment (the tray icon docked by then).
    void applicationDidFinishLaunching();
    // Every way of quitting; the first request runs the quit, later ones
    // join. A dictation still recording then is discarded.
    void requestTermination();
    // The quit of the tray menu and Ctrl+Q: while a dictation or a meeting
    // records it asks first, as the popover's Quit does.
    void requestQuit();
    // The quit nobody can be asked about (a termination signal, the desktop
    // session ending): a dictation recording then is stopped and saved
    // before the quit, as a meeting is.
    void requestTerminationWithoutAsking();
    // Clicking the taskbar entry or starting the application again.
    void applicationShouldHandleReopen();
    // Links handed to the application (velmora:// and dantrel://), in order.
    void applicationOpenURLs(const QList<QUrl>& urls);
    // `dantrel --hotkey press|release|tap`: the recording hotkey's key-down
    // and key-up from the compositor's key binding. False when the hotkey
    // takes no commands (it comes through another road).
    bool applicationReceivedHotkeyCommand(const LaunchedHotkeyCommand& command);
    // Whether applicationReceivedHotkeyCommand() would take a command now:
    // not while the first-run setup is shown, which swallows the hotkey.
    bool applicationTakesHotkeyCommands() const;
    // Why a command is not taken now, for the launch that sent it.
    QString refuseHotkeyCommand();

    void toggleRecording();
    void showMainWindow(std::optional<MainWindowTab> tab);
    void showSettingsWindow();
    void updateDockVisibility();
    // Without a tray the program keeps running out of sight: says so, once.
    void mainWindowClosedWithoutTray();
    // changed: the keys of the settings that changed.
    void handlePreferencesChanged(const QSet<QString>& changed);

    // The tray.
    void setupMenuBar();
    void fillPopoverOnFirstOpen();
    void updateMenuBarVisibility();
    void updateMenuBarIcon(const RecordingState& state);
    void togglePopover();
    double menuBarPopoverHeight() const;
    WorkspaceReadiness menuBarWorkspaceReadiness() const;

    // What tests look at.
    AppState& appState() const { return appState_; }
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    MenuBarPopover* popover() const { return popover_.get(); }
    AppWindowCoordinator& windowCoordinator();
    AppBackgroundServicesCoordinator& backgroundServicesCoordinator();
    RecordingPillWindowController* pillWindowController() const {
        return pillWindowController_.get();
    }
    HotkeyService& hotkeyService() { return hotkeys_; }
    // The road in use; until the launch has chosen it, the session's first
    // guess.
    HotkeyRoad hotkeyRoad() const;
    // The portal's source while the hotkey comes through the portal; null
    // otherwise.
    GlobalShortcutsHotkeySource* portalHotkeySource() const;
    // True while the windows have a taskbar entry.
    bool usesRegularActivationPolicy() const { return regularActivationPolicy_; }

private:
    AppEntryPointPolicy entryPointPolicy() const;
    // The first-run setup is on screen; the hotkey's chords are swallowed.
    bool isOnboardingShown() const;
    // Keeps the global hotkey in step with the permissions it needs.
    void followPermissions();
    // Sets the global hotkey up again on the road the roads chose.
    void followHotkeyRoad();
    AppRecordingActionCoordinator& recordingActionCoordinator() { return recordingActions_; }
    const AppShortcutExecutionCoordinator& shortcutExecutionCoordinator();
    std::unique_ptr<AppWindowCoordinator> makeWindowCoordinator();
    // The windows' contents, built when the coordinator first shows them.
    std::unique_ptr<QWidget> makeMainWindowContent();
    std::unique_ptr<QWidget> makeHomeView(const NavigationEnvironment& navigation);
    std::unique_ptr<QWidget> makeOnboardingContent(std::function<void()> onFinish);
    // How a window outside the main window (the pill, onboarding) opens a
    // workspace or a Setup page of the main window.
    NavigationEnvironment mainWindowNavigationFromOutside();
    std::unique_ptr<AppBackgroundServicesCoordinator> makeBackgroundServicesCoordinator();
    std::unique_ptr<AppTerminationSequence> makeTerminationSequence();
    void setupPillWindow();
    // Puts the takes of a dictation the last run died in into the library,
    // then cleans up the temporary recordings left behind (off the main
    // thread).
    void takeInLeftRecordings();
    // The application menu's commands ("Check for Updates...", "Settings…",
    // Quit) for the main window's menu bar and the tray icon's menu.
    VelmoraApp applicationCommands();
    // Runs work in a turn of its own once the event loop next has nothing
    // to do (at once when there is no event loop).
    void whenIdle(std::function<void()> work);
    void recordingStateChanged();
    void defaultsChanged();
    void setActivationPolicy(bool regular);
    // Whether the windows keep their taskbar entry whatever "Show taskbar
    // icon" says: no tray icon to come back from, or onboarding open.
    bool keepsTaskbarEntry() const;
    // The taskbar entry as the settings show it.
    TaskbarEntryState taskbarEntryState();
    void applyTaskbarState(QWidget& window) const;
    void closePopover();
    void resetStandaloneModifierHotkeyState();
    void applicationWillTerminate();
    bool showsPillDuringRecording() const;
    bool meetingCaptures() const;
    // Whom the quit question opens over: the main window when shown, else
    // the pill when shown; out of the taskbar.
    MessageBoxOwner quitQuestionOwner() const;
    // Whom the agent's confirmation opens over: the pill when shown (the
    // hotkey asked for the action), else the main window when shown.
    MessageBoxOwner agentConfirmationOwner() const;
    // Whom the updater's boxes open over: the main window when shown.
    MessageBoxOwner updaterOwner() const;
    // The main window and the pill while they show, else null.
    QWidget* shownMainWindow() const;
    QWidget* shownPill() const;
    // Stops a recording dictation and waits until it is transcribed and
    // saved, when the quit keeps it.
    QCoro::Task<> finishDictationForTermination();

    const ApplicationServices& services_;
    const Environment environment_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    ContinuousClock& clock_;
    AppState& appState_;
    WhisperModelManager& modelManager_;
    MeetingLiveCaptureSession& meetingCapture_;
    WatchFolderManager& watchFolder_;
    UpdateManager& updateManager_;
    PreferencesChangeDetector& preferencesChangeDetector_;
    // The hotkey's intents reach the application state through these.
    AppRecordingActionCoordinator recordingActions_;
    AppHotkeyInteractionCoordinator interaction_;
    // Where the global hotkey comes from, chosen by the root.
    HotkeyRoads& hotkeyRoads_;
    HotkeyService hotkeys_;
    // A modifier key alone as the recording hotkey where the portal carries
    // the hotkey.
    AppStoreModifierHotkeyRoad modifierHotkey_;

    std::unique_ptr<MainWindowNavigationModel> mainWindowNavigation_;
    std::unique_ptr<SettingsWindowNavigationModel> settingsWindowNavigation_;

    std::optional<AppShortcutExecutionCoordinator> shortcutExecutionCoordinator_;
    std::unique_ptr<AppWindowCoordinator> windowCoordinator_;
    std::unique_ptr<AppBackgroundServicesCoordinator> backgroundServicesCoordinator_;
    std::unique_ptr<RecordingPillWindowController> pillWindowController_;
    std::unique_ptr<AppTerminationSequence> terminationSequence_;
    // The question of requestQuit(), while it is open.
    std::unique_ptr<QMessageBox> quitQuestion_;
    std::unique_ptr<AppURLDispatcher> urlDispatcher_;

    std::unique_ptr<TrayMenu> statusItemMenu_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<MenuBarPopover> popover_;
    // The last request to bring a window to the front after a second launch.
    std::unique_ptr<X11WindowActivation> reopenActivation_;
    // Whether closing the main window without a tray was explained once.
    bool toldRunningWithoutTray_ = false;
    bool regularActivationPolicy_ = true;
    bool launched_ = false;
    bool terminated_ = false;
    // Whether the quit under way keeps a recording dictation.
    bool keepsDictationOnQuit_ = false;
};

} // namespace velmora
