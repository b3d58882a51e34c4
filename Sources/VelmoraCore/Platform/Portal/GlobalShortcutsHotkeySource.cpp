/*
 * Turns shortcuts that the desktop binds through the portal into key-down and key-up events for
 * one listener. bindHotkeys works out the wanted shortcuts on the coordinator and starts a session
 * with them; the result moves the state from binding to bound or declined. Later activations go
 * from the session through SessionListener to the coordinator, whose callbacks call report. When
 * the portal leaves the bus, the leftover session is closed at the backends and the binding is
 * made again, with a limited number of delayed retries. Each state change is announced with
 * bindingChanged.
 */
#include "GlobalShortcutsHotkeySource.h"

#include "DesktopPortalFrontend.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(globalShortcutsSourceLog, "dantrel.hotkey.portal")

constexpr GlobalHotkeyChord escapeChord{53, 0, false};

} // namespace

// Hands the session's reports to the source.
class GlobalShortcutsHotkeySource::SessionListener final
    : public GlobalShortcutsPortalSession::Listener {
public:
    explicit SessionListener(GlobalShortcutsHotkeySource& source) : source_(source) {}

    void shortcutActivated(const QString& shortcutId, std::uint64_t timestampMs) override {
        // report stamps the events with this value, so it is stored before the coordinator can
        // call back.
        source_.eventTimestampMs_ = timestampMs;
        source_.coordinator_.activated(shortcutId, timestampMs);
    }
    void shortcutDeactivated(const QString& shortcutId, std::uint64_t timestampMs) override {
        source_.eventTimestampMs_ = timestampMs;
        source_.coordinator_.deactivated(shortcutId, timestampMs);
    }
    void shortcutsChanged(const std::vector<BoundGlobalShortcut>& shortcuts) override {
        source_.bound_ = shortcuts;
        Q_EMIT source_.bindingChanged();
    }
    void sessionClosed() override { source_.handleHotkeysClosed(); }

private:
    GlobalShortcutsHotkeySource& source_;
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
    , hotkeysListener_(std::make_unique<SessionListener>(*this)) {
    // Queued, so the session is torn down from the event loop and not in the middle of the
    // frontend's own signal.
    connect(&frontend_, &DesktopPortalFrontend::instanceLeft, this,
            &GlobalShortcutsHotkeySource::handlePortalLeft, Qt::QueuedConnection);
}

GlobalShortcutsHotkeySource::~GlobalShortcutsHotkeySource() {
    // The session closes at the portal before its listener goes.
    hotkeysSession_.reset();
}

HotkeySourceCapabilities GlobalShortcutsHotkeySource::capabilities() const {
    // The desktop takes the key from the focused application and reports its
    // release; it binds no modifier on its own.
    return {.canSwallowKey = true, .seesModifierAlone = false, .reportsRelease = true};
}

// Turns the coordinator's decisions back into chords, since the portal names shortcuts by id and
// not by key. The lambdas fill Callbacks by position, so their order matters. The recording chord
// is asked for at each event and not remembered from the binding.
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
    // Releases are dropped here as well as presses, both while suspended and after stop.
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

// Also serves as a restart. True means only that binding has begun; whether the desktop agreed
// shows later in the state, announced by bindingChanged. The listener is kept by pointer and must
// stay alive until stop or the next start.
bool GlobalShortcutsHotkeySource::start(std::vector<GlobalHotkeyChord> chords, Listener& listener) {
    stop();
    listener_ = &listener;
    chords_ = std::move(chords);
    said_.clear();
    bindHotkeys();
    return true;
}

void GlobalShortcutsHotkeySource::stop() {
    listener_ = nullptr;
    retry_.cancel();
    retriesLeft_ = 0;
    retriesMade_ = 0;
    // Makes a closeLeftoverSession completion that is still due do nothing when it runs.
    ++restarts_;
    hotkeysSession_.reset();
    coordinator_.unregister();
    requested_.clear();
    bound_.clear();
    declineReason_.reset();
    if (std::exchange(state_, State::stopped) != State::stopped) {
        Q_EMIT bindingChanged();
    }
}

void GlobalShortcutsHotkeySource::setChords(std::vector<GlobalHotkeyChord> chords) {
    chords_ = std::move(chords);
    // Stopped or declined, the chords are only stored; binding again after a decline takes a new
    // start.
    if (state_ == State::stopped || state_ == State::declined) {
        return;
    }
    // What these chords would ask the desktop for, worked out on a
    // coordinator of its own so the bound one keeps its state: a recording's
    // Escape asks for nothing new, a shortcut changed in the settings does.
    AppStoreHotkeyCoordinator wanted{AppStoreHotkeyCoordinator::Callbacks{}};
    if (registrationOn(wanted).shortcuts != requested_) {
        bindHotkeys();
        return;
    }
    // The desktop's binding stays as it is; only the coordinator is given the new chords.
    coordinator_.watchCancelKeyIn(chords_);
}

void GlobalShortcutsHotkeySource::setSuspended(bool suspended) {
    // The desktop keeps its binding; while a chord is being captured its
    // activations are dropped.
    suspended_ = suspended;
}

AppStoreHotkeyCoordinator::Registration
GlobalShortcutsHotkeySource::registrationOn(AppStoreHotkeyCoordinator& coordinator) const {
    return coordinator.registerHotkeys(recordingBinding_(recordingChord_()), chords_,
                                       config_.describeChord);
}

void GlobalShortcutsHotkeySource::bindHotkeys() {
    // Drops any earlier attempt first, so that at most one session exists and a pending retry
    // cannot bind a second time.
    retry_.cancel();
    hotkeysSession_.reset();
    bound_.clear();
    declineReason_.reset();
    const AppStoreHotkeyCoordinator::Registration registration = registrationOn(coordinator_);
    requested_ = registration.shortcuts;
    // A refusal is reported but does not end the binding; the session still starts with the
    // shortcuts that were registered.
    if (!registration.refusal.isEmpty()) {
        say(registration.refusal);
    }
    state_ = State::binding;
    Q_EMIT bindingChanged();
    GlobalShortcutsPortalSession::Config session = config_.session;
    session.sessionHandleToken = sessionToken();
    hotkeysSession_ = std::make_unique<GlobalShortcutsPortalSession>(frontend_, clock_, session,
                                                                     *hotkeysListener_);
    hotkeysSession_->start(requested_,
                           [this](const GlobalShortcutsPortalSession::StartResult& result) {
                               handleHotkeysStarted(result);
                           });
}

void GlobalShortcutsHotkeySource::handleHotkeysStarted(
    const GlobalShortcutsPortalSession::StartResult& result) {
    using Outcome = GlobalShortcutsPortalSession::StartOutcome;
    // Retries are left only after the portal left the bus, so a failure on a first start is
    // declined at once.
    if (result.outcome != Outcome::bound && retryAfterRestart(result.failure)) {
        return;
    }
    switch (result.outcome) {
    case Outcome::bound:
        // retriesMade_ is kept, so a later rebinding uses the token of the session that worked.
        retriesLeft_ = 0;
        state_ = State::bound;
        bound_ = result.shortcuts;
        qCInfo(globalShortcutsSourceLog, "The desktop %s %zu shortcut(s)",
               result.askedToBind ? "bound" : "had bound", bound_.size());
        Q_EMIT bindingChanged();
        return;
    case Outcome::notOffered:
        decline(DeclineReason::notOffered, result.failure);
        return;
    case Outcome::refused:
        decline(DeclineReason::refused, result.failure);
        return;
    case Outcome::failed:
        decline(DeclineReason::failed, result.failure);
        return;
    }
}

void GlobalShortcutsHotkeySource::handleHotkeysClosed() {
    decline(DeclineReason::closed, QStringLiteral("the desktop closed the session"));
}

// Ends the attempt without another try. The listener, the chords and requested_ stay; detail goes
// only to the log, while the reason is kept in declineReason_.
void GlobalShortcutsHotkeySource::decline(DeclineReason reason, const QString& detail) {
    qCWarning(globalShortcutsSourceLog, "Global shortcuts not bound: %s", qUtf8Printable(detail));
    // Called from the session's own report, which allows its destruction.
    hotkeysSession_.reset();
    coordinator_.unregister();
    bound_.clear();
    state_ = State::declined;
    declineReason_ = reason;
    Q_EMIT bindingChanged();
}

void GlobalShortcutsHotkeySource::say(const QString& message) {
    // Rebinding can raise the same refusal again; the set lets each text through once per start.
    if (said_.insert(message).second && reportProblem_) {
        reportProblem_(message);
    }
}

void GlobalShortcutsHotkeySource::handlePortalLeft() {
    if (state_ != State::binding && state_ != State::bound) {
        return;
    }
    qCInfo(globalShortcutsSourceLog,
           "The portal left the bus; making the shortcuts' session again");
    // Read before the reset below destroys the session. It is empty when there was none, such as
    // between retries, and closeLeftoverSession then finishes at once.
    const QString leftover = hotkeysSession_ ? hotkeysSession_->sessionPath() : QString();
    retry_.cancel();
    hotkeysSession_.reset();
    bound_.clear();
    state_ = State::binding;
    retriesLeft_ = config_.restartRetries;
    retriesMade_ = 0;
    Q_EMIT bindingChanged();
    // Numbers this restart. If the portal leaves again before the close has ended, the count goes
    // from 2 to 3, say, and the completion that holds 2 does nothing. QPointer covers the source
    // being destroyed in the meantime.
    const std::uint64_t restart = ++restarts_;
    frontend_.closeLeftoverSession(leftover, [source = QPointer(this), restart] {
        if (source && source->restarts_ == restart && source->state_ == State::binding) {
            source->bindHotkeys();
        }
    });
}

bool GlobalShortcutsHotkeySource::retryAfterRestart(const QString& failure) {
    if (retriesLeft_ <= 0) {
        return false;
    }
    --retriesLeft_;
    // Doubles per retry: a first delay of 100 ms gives 100, 200 and 400 ms.
    const ContinuousClock::Duration delay = config_.firstRetryDelay * (1 << retriesMade_);
    ++retriesMade_;
    qCInfo(globalShortcutsSourceLog,
           "The portal did not make the shortcuts' session after its restart (%s); asking "
           "again in %lld ms",
           qUtf8Printable(failure),
           static_cast<long long>(
               std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()));
    // Called from the session's own report, which allows its destruction.
    hotkeysSession_.reset();
    // Kept in retry_ so that stop, a rebinding or another departure of the portal can cancel it.
    retry_ = DelayedMainActorTask::schedule(clock_, delay, [this] { bindHotkeys(); });
    return true;
}

// With the configured token keys, the bind after the restart uses keys, the first retry keys_2 and
// the second keys_3.
QString GlobalShortcutsHotkeySource::sessionToken() const {
    // A retry's session gets a path of its own: the one refused may still
    // be held by the backend.
    return retriesMade_ == 0
               ? config_.hotkeysSessionToken
               : config_.hotkeysSessionToken + u'_' + QString::number(retriesMade_ + 1);
}

// The pointer refers into bound_ and is good only until that list next changes.
const BoundGlobalShortcut* GlobalShortcutsHotkeySource::boundShortcut(const QString& id) const {
    const auto found = std::find_if(bound_.begin(), bound_.end(),
                                    [&](const auto& shortcut) { return shortcut.id == id; });
    return found == bound_.end() ? nullptr : &*found;
}

QString GlobalShortcutsHotkeySource::recordingTriggerDescription() const {
    const QString& id = coordinator_.recordingShortcutId();
    const BoundGlobalShortcut* const shortcut = id.isEmpty() ? nullptr : boundShortcut(id);
    return shortcut != nullptr ? shortcut->triggerDescription : QString();
}

// True even when the shortcut is bound without a trigger, which leaves cancelTriggerDescription
// empty.
bool GlobalShortcutsHotkeySource::offersCancelShortcut() const {
    return boundShortcut(AppStoreHotkeyCoordinator::cancelShortcutId) != nullptr;
}

QString GlobalShortcutsHotkeySource::cancelTriggerDescription() const {
    const BoundGlobalShortcut* const shortcut =
        boundShortcut(AppStoreHotkeyCoordinator::cancelShortcutId);
    return shortcut != nullptr ? shortcut->triggerDescription : QString();
}

void GlobalShortcutsHotkeySource::changeShortcuts(std::function<void(bool accepted)> done) {
    // There is no session while stopped, declined or waiting for a retry; done is then called
    // during this call and must not be empty.
    if (!hotkeysSession_) {
        done(false);
        return;
    }
    hotkeysSession_->changeShortcuts(std::move(done));
}

} // namespace velmora
