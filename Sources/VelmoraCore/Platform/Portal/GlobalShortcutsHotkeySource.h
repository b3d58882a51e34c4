#pragma once

#include "BoundGlobalShortcut.h"
#include "GlobalShortcutsPortalSession.h"
#include "VelmoraCore/Contracts/Hotkeys/AppStoreHotkeyCoordinator.h"
#include "VelmoraCore/Contracts/Hotkeys/GlobalShortcutRequest.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySource.h"
#include "VelmoraCore/Contracts/Hotkeys/PortalShortcutBinding.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace velmora {

class ContinuousClock;
class DesktopPortalFrontend;

// The global hotkey where the desktop binds it, through the GlobalShortcuts
// portal (KDE Plasma, GNOME 48 on, Hyprland). The recording hotkey and the
// other watched chords are bound in one session under a stable token, so the
// desktop keeps the user's binding from run to run; the desktop's Activated
// and Deactivated become the recording chord's key-down and key-up with the
// desktop's timestamps (a second Activated before the Deactivated is a
// repeat), another chord's Activated its press and release. Escape is bound
// in a second session only while the chords include it (while a recording
// runs), so it is never taken from other apps while nothing records.
//
// A modifier key on its own cannot be bound there; that, a bind the desktop
// refuses, a session the desktop closes and a portal that cannot bind are
// each said once through `reportProblem`, and the shortcuts are bound again
// at the next start. When the portal frontend leaves the bus (it crashed or
// restarted) the sessions went with it and are made again at once.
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
        // The sessions are being made and bound.
        binding,
        bound,
        // The desktop refused or ended the binding, or the portal could not
        // bind; nothing is bound until the next start.
        declined,
    };

    struct Config {
        QString hotkeysSessionToken = QStringLiteral("dantrel_hotkeys");
        QString cancelSessionToken = QStringLiteral("dantrel_recording_cancel");
        // The time limits of each session's requests.
        GlobalShortcutsPortalSession::Config session;
    };

    static inline const QString declinedMessage =
        QStringLiteral("The desktop did not bind Dantrel's shortcuts, so the dictation hotkey "
                       "does nothing until Dantrel starts again.");
    static inline const QString closedMessage =
        QStringLiteral("The desktop ended Dantrel's shortcuts, so the dictation hotkey does "
                       "nothing until Dantrel starts again.");
    static inline const QString failedMessage =
        QStringLiteral("The desktop's shortcut service did not answer, so the dictation hotkey "
                       "does nothing until Dantrel starts again.");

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
    // Running: a binding the desktop declined is said already and waits for
    // the next start, so there is nothing to take back meanwhile.
    bool isHealthy() const override { return state_ != State::stopped; }
    void restore() override {}

    State state() const { return state_; }
    // What the desktop bound, with its own words for the triggers; empty
    // while nothing is bound.
    const std::vector<BoundGlobalShortcut>& boundShortcuts() const { return bound_; }
    // The recording hotkey's trigger as the desktop describes it; empty when
    // it is not bound or the desktop gave no description.
    QString recordingTriggerDescription() const;
    // The desktop said the recording hotkey went down and not yet up.
    bool isRecordingHotkeyDown() const { return coordinator_.isHotkeyDown(); }
    // Escape is bound now, for the recording that runs.
    bool bindsEscape() const { return cancelSession_ && cancelSession_->isBound(); }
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
    void updateCancelSession();
    void handleCancelStarted(const GlobalShortcutsPortalSession::StartResult& result);
    void handlePortalLeft();
    void decline(const QString& message, const QString& detail);
    void say(const QString& message);
    std::unique_ptr<GlobalShortcutsPortalSession> makeSession(const QString& token,
                                                              SessionListener& listener);
    bool wantsEscape() const;
    PortalShortcutBinding recordingHotkeyBinding() const;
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
    std::unique_ptr<SessionListener> cancelListener_;
    Listener* listener_ = nullptr;
    State state_ = State::stopped;
    bool suspended_ = false;
    std::vector<GlobalHotkeyChord> chords_;
    // What the hotkeys session was asked to bind.
    std::vector<GlobalShortcutRequest> requested_;
    std::vector<BoundGlobalShortcut> bound_;
    std::unique_ptr<GlobalShortcutsPortalSession> hotkeysSession_;
    std::unique_ptr<GlobalShortcutsPortalSession> cancelSession_;
    // The desktop declined Escape in this run: not asked again until the
    // next start.
    bool escapeDeclined_ = false;
    // The desktop's time of the event being handed on.
    std::uint64_t eventTimestampMs_ = 0;
    // What was said since the last start, so each problem is said once.
    std::set<QString> said_;
};

} // namespace velmora
