#include "GlobalShortcutsHotkeySource.h"

#include "DesktopPortalFrontend.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(globalShortcutsSourceLog, "dantrel.hotkey.portal")

constexpr GlobalHotkeyChord escapeChord{53, 0, false};

bool isEscape(const GlobalHotkeyChord& chord) {
    return chord.keyCode == escapeChord.keyCode;
}

} // namespace

// Hands one session's reports to the source.
class GlobalShortcutsHotkeySource::SessionListener final
    : public GlobalShortcutsPortalSession::Listener {
public:
    SessionListener(GlobalShortcutsHotkeySource& source, bool isHotkeysSession)
        : source_(source), isHotkeysSession_(isHotkeysSession) {}

    void shortcutActivated(const QString& shortcutId, std::uint64_t timestampMs) override {
        source_.eventTimestampMs_ = timestampMs;
        source_.coordinator_.activated(shortcutId, timestampMs);
    }
    void shortcutDeactivated(const QString& shortcutId, std::uint64_t timestampMs) override {
        source_.eventTimestampMs_ = timestampMs;
        source_.coordinator_.deactivated(shortcutId, timestampMs);
    }
    void shortcutsChanged(const std::vector<BoundGlobalShortcut>& shortcuts) override {
        if (isHotkeysSession_) {
            source_.bound_ = shortcuts;
            Q_EMIT source_.bindingChanged();
        }
    }
    void sessionClosed() override {
        if (isHotkeysSession_) {
            source_.handleHotkeysClosed();
        } else {
            // Escape goes with the recording's end anyway; the pill's Cancel
            // and the tray stay.
            source_.cancelSession_.reset();
        }
    }

private:
    GlobalShortcutsHotkeySource& source_;
    const bool isHotkeysSession_;
};

GlobalShortcutsHotkeySource::GlobalShortcutsHotkeySource(DesktopPortalFrontend& frontend,
                                                         ContinuousClock& clock,
                                                         RecordingChord recordingChord,
                                                         RecordingBinding recordingBinding,
                                                         ReportProblem reportProblem, Config config)
    : frontend_(frontend)
    , clock_(clock)
    , recordingChord_(std::move(recordingChord))
    , recordingBinding_(std::move(recordingBinding))
    , reportProblem_(std::move(reportProblem))
    , config_(std::move(config))
    , coordinator_(coordinatorCallbacks())
    , hotkeysListener_(std::make_unique<SessionListener>(*this, true))
    , cancelListener_(std::make_unique<SessionListener>(*this, false)) {
    connect(&frontend_, &DesktopPortalFrontend::instanceLeft, this,
            &GlobalShortcutsHotkeySource::handlePortalLeft, Qt::QueuedConnection);
}

GlobalShortcutsHotkeySource::~GlobalShortcutsHotkeySource() {
    // The sessions close at the portal before their listeners go.
    cancelSession_.reset();
    hotkeysSession_.reset();
}

HotkeySourceCapabilities GlobalShortcutsHotkeySource::capabilities() const {
    // The desktop takes the key from the focused application and reports its
    // release; it binds no modifier on its own.
    return {.canSwallowKey = true, .seesModifierAlone = false, .reportsRelease = true};
}

AppStoreHotkeyCoordinator::Callbacks GlobalShortcutsHotkeySource::coordinatorCallbacks() {
    return {
        [this](std::uint64_t, bool isRepeat) { report(true, recordingChord_(), isRepeat); },
        [this](std::uint64_t) { report(false, recordingChord_(), false); },
        [this] {
            report(true, escapeChord, false);
            report(false, escapeChord, false);
        },
        [this](const GlobalHotkeyChord& chord) {
            report(true, chord, false);
            report(false, chord, false);
        },
    };
}

void GlobalShortcutsHotkeySource::report(bool down, const GlobalHotkeyChord& chord, bool isRepeat) {
    if (listener_ == nullptr || suspended_) {
        return;
    }
    const HotkeySourceEvent event{{chord.keyCode, chord.modifiers, isRepeat},
                                  std::chrono::milliseconds(eventTimestampMs_)};
    if (down) {
        listener_->keyDown(event);
    } else {
        listener_->keyUp(event);
    }
}

bool GlobalShortcutsHotkeySource::start(std::vector<GlobalHotkeyChord> chords, Listener& listener) {
    stop();
    listener_ = &listener;
    chords_ = std::move(chords);
    said_.clear();
    escapeDeclined_ = false;
    bindHotkeys();
    updateCancelSession();
    return true;
}

void GlobalShortcutsHotkeySource::stop() {
    listener_ = nullptr;
    cancelSession_.reset();
    hotkeysSession_.reset();
    coordinator_.unregister();
    requested_.clear();
    bound_.clear();
    if (std::exchange(state_, State::stopped) != State::stopped) {
        Q_EMIT bindingChanged();
    }
}

void GlobalShortcutsHotkeySource::setChords(std::vector<GlobalHotkeyChord> chords) {
    chords_ = std::move(chords);
    if (state_ == State::stopped) {
        return;
    }
    // What binding these chords would ask for, worked out on a coordinator
    // of its own so the bound one keeps its state.
    const AppStoreHotkeyCoordinator::Registration wanted =
        AppStoreHotkeyCoordinator(AppStoreHotkeyCoordinator::Callbacks{})
            .registerHotkeys(recordingHotkeyBinding(), chords_);
    // The recording's Escape comes and goes without touching the others.
    if (state_ != State::declined && wanted.shortcuts != requested_) {
        bindHotkeys();
    }
    // From the event loop: the recording may end from within the Escape
    // session's own Activated, which must not destroy it there.
    QMetaObject::invokeMethod(this, &GlobalShortcutsHotkeySource::updateCancelSession,
                              Qt::QueuedConnection);
}

void GlobalShortcutsHotkeySource::setSuspended(bool suspended) {
    // The desktop keeps its binding; while a chord is being captured its
    // activations are dropped.
    suspended_ = suspended;
}

void GlobalShortcutsHotkeySource::bindHotkeys() {
    hotkeysSession_.reset();
    bound_.clear();
    const AppStoreHotkeyCoordinator::Registration registration =
        coordinator_.registerHotkeys(recordingHotkeyBinding(), chords_);
    requested_ = registration.shortcuts;
    if (!registration.refusal.isEmpty()) {
        say(registration.refusal);
    }
    if (requested_.empty()) {
        state_ = State::bound;
        Q_EMIT bindingChanged();
        return;
    }
    state_ = State::binding;
    Q_EMIT bindingChanged();
    hotkeysSession_ = makeSession(config_.hotkeysSessionToken, *hotkeysListener_);
    hotkeysSession_->start(requested_,
                           [this](const GlobalShortcutsPortalSession::StartResult& result) {
                               handleHotkeysStarted(result);
                           });
}

void GlobalShortcutsHotkeySource::handleHotkeysStarted(
    const GlobalShortcutsPortalSession::StartResult& result) {
    using Outcome = GlobalShortcutsPortalSession::StartOutcome;
    switch (result.outcome) {
    case Outcome::bound:
        state_ = State::bound;
        bound_ = result.shortcuts;
        qCInfo(globalShortcutsSourceLog, "The desktop bound %zu shortcut(s)", bound_.size());
        Q_EMIT bindingChanged();
        return;
    case Outcome::refused:
        decline(declinedMessage, result.failure);
        return;
    case Outcome::notOffered:
    case Outcome::failed:
        decline(failedMessage, result.failure);
        return;
    }
}

void GlobalShortcutsHotkeySource::handleHotkeysClosed() {
    decline(closedMessage, QStringLiteral("the desktop closed the session"));
}

void GlobalShortcutsHotkeySource::decline(const QString& message, const QString& detail) {
    qCWarning(globalShortcutsSourceLog, "Global shortcuts not bound: %s", qUtf8Printable(detail));
    // Called from the session's own report, which allows its destruction.
    hotkeysSession_.reset();
    cancelSession_.reset();
    coordinator_.unregister();
    bound_.clear();
    state_ = State::declined;
    say(message);
    Q_EMIT bindingChanged();
}

void GlobalShortcutsHotkeySource::say(const QString& message) {
    if (said_.insert(message).second && reportProblem_) {
        reportProblem_(message);
    }
}

PortalShortcutBinding GlobalShortcutsHotkeySource::recordingHotkeyBinding() const {
    return recordingBinding_(recordingChord_());
}

bool GlobalShortcutsHotkeySource::wantsEscape() const {
    return std::any_of(chords_.begin(), chords_.end(), isEscape);
}

void GlobalShortcutsHotkeySource::updateCancelSession() {
    const bool wanted =
        wantsEscape() && !escapeDeclined_ && (state_ == State::binding || state_ == State::bound);
    if (!wanted) {
        cancelSession_.reset();
        return;
    }
    if (cancelSession_) {
        return;
    }
    cancelSession_ = makeSession(config_.cancelSessionToken, *cancelListener_);
    cancelSession_->start(AppStoreHotkeyCoordinator::cancelShortcuts(true),
                          [this](const GlobalShortcutsPortalSession::StartResult& result) {
                              handleCancelStarted(result);
                          });
}

void GlobalShortcutsHotkeySource::handleCancelStarted(
    const GlobalShortcutsPortalSession::StartResult& result) {
    using Outcome = GlobalShortcutsPortalSession::StartOutcome;
    if (result.outcome == Outcome::bound) {
        Q_EMIT bindingChanged();
        return;
    }
    // The pill's Cancel and the tray menu stay the way to cancel; the desktop
    // is not asked again for Escape in this run.
    qCInfo(globalShortcutsSourceLog, "Escape not bound for the recording: %s",
           qUtf8Printable(result.failure));
    escapeDeclined_ = result.outcome == Outcome::refused;
    cancelSession_.reset();
    Q_EMIT bindingChanged();
}

void GlobalShortcutsHotkeySource::handlePortalLeft() {
    if (state_ != State::binding && state_ != State::bound) {
        return;
    }
    qCInfo(globalShortcutsSourceLog, "The portal left the bus; binding the shortcuts again");
    cancelSession_.reset();
    bindHotkeys();
    updateCancelSession();
}

std::unique_ptr<GlobalShortcutsPortalSession>
GlobalShortcutsHotkeySource::makeSession(const QString& token, SessionListener& listener) {
    GlobalShortcutsPortalSession::Config session = config_.session;
    session.sessionHandleToken = token;
    return std::make_unique<GlobalShortcutsPortalSession>(frontend_, clock_, session, listener);
}

QString GlobalShortcutsHotkeySource::recordingTriggerDescription() const {
    const auto found = std::find_if(bound_.begin(), bound_.end(), [](const auto& shortcut) {
        return shortcut.id == AppStoreHotkeyCoordinator::recordingShortcutId;
    });
    return found == bound_.end() ? QString() : found->triggerDescription;
}

void GlobalShortcutsHotkeySource::changeShortcuts(std::function<void(bool accepted)> done) {
    if (!hotkeysSession_) {
        done(false);
        return;
    }
    hotkeysSession_->changeShortcuts(std::move(done));
}

} // namespace velmora
