#pragma once

#include "BoundGlobalShortcut.h"
#include "GlobalShortcutsPortalSession.h"
#include "VelmoraCore/Contracts/Hotkeys/AppStoreHotkeyCoordinator.h"
#include "VelmoraCore/Contracts/Hotkeys/GlobalShortcutRequest.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySource.h"
#include "VelmoraCore/Contracts/Hotkeys/PortalShortcutBinding.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace velmora {

class DesktopPortalFrontend;

// The global hotkey where the desktop binds it, through the GlobalShortcuts
// portal (KDE Plasma, GNOME 48 on, Hyprland). One session for the program's
// life, under a stable token, holds every shortcut the program needs: the
// recording hotkey, "Cancel dictation" (no trigger of its own) and the other
// watched chords; the desktop keeps the user's binding from run to run, and
// BindShortcuts (a window of the desktop's: System Settings on Plasma 5.27,
// a dialog elsewhere) is asked for only when the desktop lacks one of them:
// the first run, or a shortcut changed in the program's settings. A
// recording's start or end changes nothing at the portal: Escape, which the
// key grab takes only while recording, cannot come and go there, so
// "Cancel dictation" counts only while the chords include Escape. The
// desktop's Activated and Deactivated become the recording chord's key-down
// and key-up with the desktop's timestamps (a second Activated before the
// Deactivated is a repeat), another chord's Activated its press and release.
//
// A modifier key on its own cannot be bound there, which is said once
// through `reportProblem`. A session the desktop refuses or closes, or a
// portal that cannot bind, leaves the source `declined` with the reason,
// until the next start. When the portal leaves the bus (the frontend or its
// backend ended or restarted) the session went with it and is made again,
// quietly: the desktop lists what it registered, so nothing is bound again
// and no window opens. A backend that outlived its frontend still holds the
// old session at its path (xdg-desktop-portal-kde), so that one is closed
// at the backend first; a session the portal refuses after a restart is
// asked for again a few times, later each time by the clock and under a
// token of its own (the token plus a count), before the source declines.
//
// Main thread only; the listener is called from the event loop.
class GlobalShortcutsHotkeySource final : public QObject, public HotkeySource {
    Q_OBJECT

public:
    // The recording hotkey now, as stored (key code, modifier flags).
    using RecordingChord = std::function<GlobalHotkeyChord()>;
    // The portal's binding of a recording hotkey, or why it has none (a
    // modifier alone, a key without a name), by the shortcuts' rules.
    using RecordingBinding = std::function<PortalShortcutBinding(const GlobalHotkeyChord&)>;
    using ReportProblem = std::function<void(const QString& message)>;

    enum class State {
        stopped,
        // The session is being made and bound.
        binding,
        bound,
        // The desktop refused or ended the binding, or the portal could not
        // bind (declineReason() says which); nothing is bound until the next
        // start.
        declined,
    };

    enum class DeclineReason {
        // The frontend has no GlobalShortcuts portal, or no frontend runs.
        notOffered,
        // The desktop refused the session, or the desktop or the user
        // declined the binding.
        refused,
        // A request failed or went unanswered.
        failed,
        // The desktop closed the bound session.
        closed,
    };

    struct Config {
        // The session's token: the desktop keys the user's binding on it, and
        // KDE Plasma names the shortcuts' group after the app id followed by
        // it ("com.dantrel.Dantreldantrel_hotkeys"). It never changes: Plasma
        // keeps the user's keys under that group, and a group of another
        // name would find its key already taken by the old one. A session
        // asked for again after a refusal adds a count ("dantrel_hotkeys_2").
        QString hotkeysSessionToken = QStringLiteral("dantrel_hotkeys");
        // How often a session the portal refuses after a restart is asked
        // for again, and the wait before the first retry (doubled at each).
        int restartRetries = 3;
        ContinuousClock::Duration firstRetryDelay = std::chrono::seconds(1);
        // What each watched chord does, in the user's words; none names
        // them all alike.
        AppStoreHotkeyCoordinator::DescribeChord describeChord;
        // The time limits of the session's requests.
        GlobalShortcutsPortalSession::Config session;
    };

    // `frontend` and `clock` outlive the source.
    GlobalShortcutsHotkeySource(DesktopPortalFrontend& frontend, ContinuousClock& clock,
                                RecordingChord recordingChord, RecordingBinding recordingBinding,
                                ReportProblem reportProblem, Config config);
    ~GlobalShortcutsHotkeySource() override;
    GlobalShortcutsHotkeySource(const GlobalShortcutsHotkeySource&) = delete;
    GlobalShortcutsHotkeySource& operator=(const GlobalShortcutsHotkeySource&) = delete;

    HotkeyRoad road() const override { return HotkeyRoad::desktopShortcutPortal; }
    HotkeySourceCapabilities capabilities() const override;

    bool start(std::vector<GlobalHotkeyChord> chords, Listener& listener) override;
    void stop() override;
    void setChords(std::vector<GlobalHotkeyChord> chords) override;
    void setSuspended(bool suspended) override;
    // Running: a binding the desktop declined waits for the next start, so
    // there is nothing to take back meanwhile.
    bool isHealthy() const override { return state_ != State::stopped; }
    void restore() override {}

    State state() const { return state_; }
    // Why the source is `declined`; none in any other state.
    std::optional<DeclineReason> declineReason() const { return declineReason_; }
    // What the desktop bound, with its own words for the triggers; empty
    // while nothing is bound.
    const std::vector<BoundGlobalShortcut>& boundShortcuts() const { return bound_; }
    // The recording hotkey's trigger as the desktop describes it; empty when
    // it is not bound or the desktop gave no description.
    QString recordingTriggerDescription() const;
    // The desktop said the recording hotkey went down and not yet up.
    bool isRecordingHotkeyDown() const { return coordinator_.isHotkeyDown(); }
    // "Cancel dictation" is among the bound shortcuts (it then cancels a
    // running recording whenever the desktop fires it).
    bool offersCancelShortcut() const;
    // The keys the user gave "Cancel dictation" in the desktop's settings,
    // as the desktop describes them; empty when it has none (the pill's
    // Cancel and the tray cancel then).
    QString cancelTriggerDescription() const;
    // Lets the user change the triggers in the desktop's own dialog (or binds
    // again before GlobalShortcuts version 2); `done` says whether the
    // desktop took the request.
    void changeShortcuts(std::function<void(bool accepted)> done);

Q_SIGNALS:
    // The state or the bound shortcuts changed.
    void bindingChanged();

private:
    class SessionListener;

    void bindHotkeys();
    void handleHotkeysStarted(const GlobalShortcutsPortalSession::StartResult& result);
    void handleHotkeysClosed();
    void handlePortalLeft();
    // After a restart: asks again later, while retries are left.
    bool retryAfterRestart(const QString& failure);
    QString sessionToken() const;
    void decline(DeclineReason reason, const QString& detail);
    void say(const QString& message);
    AppStoreHotkeyCoordinator::Registration
    registrationOn(AppStoreHotkeyCoordinator& coordinator) const;
    const BoundGlobalShortcut* boundShortcut(const QString& id) const;
    AppStoreHotkeyCoordinator::Callbacks coordinatorCallbacks();
    void report(bool down, const GlobalHotkeyChord& chord, bool isRepeat);

    DesktopPortalFrontend& frontend_;
    ContinuousClock& clock_;
    const RecordingChord recordingChord_;
    const RecordingBinding recordingBinding_;
    const ReportProblem reportProblem_;
    const Config config_;
    AppStoreHotkeyCoordinator coordinator_;
    std::unique_ptr<SessionListener> hotkeysListener_;
    Listener* listener_ = nullptr;
    State state_ = State::stopped;
    std::optional<DeclineReason> declineReason_;
    bool suspended_ = false;
    std::vector<GlobalHotkeyChord> chords_;
    // What the hotkeys session was asked to bind.
    std::vector<GlobalShortcutRequest> requested_;
    std::vector<BoundGlobalShortcut> bound_;
    std::unique_ptr<GlobalShortcutsPortalSession> hotkeysSession_;
    // Counts the portal's restarts, so a close answered after the next one
    // is dropped.
    std::uint64_t restarts_ = 0;
    // The retries left since the last restart, and the retries made: the
    // count in the session's token.
    int retriesLeft_ = 0;
    int retriesMade_ = 0;
    DelayedMainActorTask::Handle retry_;
    // The desktop's time of the event being handed on.
    std::uint64_t eventTimestampMs_ = 0;
    // What was said since the last start, so each problem is said once.
    std::set<QString> said_;
};

} // namespace velmora
