#pragma once

#include "DesktopAppScope.h"
#include "HeadlessKwin.h"
#include "KwinWindowJournal.h"
#include "PortalKeyboard.h"
#include "StatusNotifierWatcher.h"
#include "Support/DictatingInstance.h"
#include "Support/PulseTestSource.h"
#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace dantrel::test {

// Dantrel as a KDE Plasma 5.27 user runs it, for the tests and the benchmark
// of the desktop's own shortcut and remote-input roads: a HeadlessKwin with
// its window journal and a keyboard of the test's own, and the program's
// real instance launched as KDE's launcher does (in its desktop id's app
// scope, so the portal knows it as com.dantrel.Dantrel), on the session's
// bus (with the panel's tray), Wayland socket and Xwayland. It dictates with the generated model
// (it always hears " hello") from a sine-tone microphone on the test sound
// server; its settings go to the test process's own folders. Up once its
// recording chord is bound in KWin, or, with the portal started after
// launch, once it chose its first hotkey road. Everything stops when the
// object goes.
class KdeDictationSession {
public:
    // When the desktop's portal frontend runs.
    enum class Portal {
        // From the start, before the program launches.
        beforeLaunch,
        // Only once startPortalAfterLaunch() lets the bus start it.
        afterLaunch,
    };

    // Why the machine cannot host the session, empty when it can: a missing
    // piece, or no cgroup to give the app its id.
    static QString unavailability();

    // accessibilityOn: the desktop runs its accessibility bus and the
    // instance starts with its accessibility on, its windows registered
    // there.
    explicit KdeDictationSession(
        velmora::HotkeyInteractionBehavior behavior = velmora::HotkeyInteractionBehavior::automatic,
        Portal portal = Portal::beforeLaunch, bool accessibilityOn = false);
    ~KdeDictationSession();
    KdeDictationSession(const KdeDictationSession&) = delete;
    KdeDictationSession& operator=(const KdeDictationSession&) = delete;

    bool isRunning() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }
    // Set when the app scope could not be made: failure() says why.
    bool lacksAppScope() const { return lacksAppScope_; }

    const HeadlessKwin& kwin() const { return *kwin_; }
    const KwinWindowJournal& windows() const { return *windows_; }
    PortalKeyboard& keyboard() { return *keyboard_; }
    qint64 instanceProcessId() const { return instance_ ? instance_->processId() : 0; }

    // The recording chord, Alt+Space, down and up on the test's keyboard.
    bool pressRecordingChord();
    bool releaseRecordingChord();

    // With Portal::afterLaunch: lets the bus start the portal frontend, opens
    // the test's keyboard through it, and waits until the program bound its
    // recording chord in KWin.
    bool startPortalAfterLaunch();
    // Ends the portal frontend while the program runs, as a crash or an
    // upgrade does (xdg-desktop-portal-kde stays), and opens the test's
    // keyboard through the one the bus starts next.
    bool restartPortalFrontend();

    // KDE's "Remote control requested" dialog, which asks once each run
    // before the program's first paste.
    static bool isRemoteControlDialog(const KwinWindowJournal::Window& window);
    // When that dialog is the active window, shares the keyboard: Return on
    // the test's keyboard, again every half second while the dialog stays
    // (a key that comes before the dialog takes keys is lost). Returns
    // whether it pressed Return.
    bool acceptRemoteControlDialog();

    // The names KWin's shortcut settings give the groups of global
    // shortcuts, as KGlobalAccel lists them.
    QStringList shortcutGroups() const;

    // What the instance wrote on standard error so far.
    QString log() const { return instance_ ? instance_->log() : QString(); }
    bool waitForLog(const QString& line, qsizetype count = 1,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        return instance_ && instance_->waitForLog(line, count, timeout);
    }

    static constexpr const QString& recordingStartedLine = DictatingInstance::recordingStartedLine;
    // What the program logs at each choice of the hotkey's road.
    static inline const QString hotkeyRoadLine = QStringLiteral("Global hotkey road:");

private:
    bool startInstance(Portal portal);
    bool openKeyboard();
    bool recordingChordIsBound() const;

    const bool accessibilityOn_;
    std::unique_ptr<PulseTestSource> microphone_;
    std::unique_ptr<HeadlessKwin> kwin_;
    // The session's one connection to the rig's bus, made once KWin runs.
    std::optional<QDBusConnection> bus_;
    std::unique_ptr<StatusNotifierWatcher> tray_;
    std::unique_ptr<KwinWindowJournal> windows_;
    std::unique_ptr<PortalKeyboard> keyboard_;
    std::unique_ptr<DesktopAppScope> scope_;
    // Made once the desktop is up, so that it ends before the desktop.
    std::unique_ptr<DictatingInstance> instance_;
    QString failure_;
    bool lacksAppScope_ = false;
    std::chrono::steady_clock::time_point lastDialogAnswer_;
};

} // namespace dantrel::test
