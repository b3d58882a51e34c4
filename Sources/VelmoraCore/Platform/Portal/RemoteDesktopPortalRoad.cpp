/*
 * Queues keystrokes until a RemoteDesktop session runs, then passes them on as key events. A send
 * without a session reads the portal, startSession() creates the session, and handleStarted()
 * either sends the queue or answers it with the failure. The flags `refused_`, `asking_`,
 * `failed_` and `permissionKept_` record how the last start went and feed permission().
 * Completions may call send() again, so the state is updated before they run.
 */
#include "RemoteDesktopPortalRoad.h"

#include "DesktopPortalNames.h"
#include "KeysymChord.h"

#include <QLoggingCategory>
#include <QPointer>

#include <utility>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcRemoteDesktopPortal, "com.dantrel.RemoteDesktopPortal")

// The first RemoteDesktop version whose sessions can be restored.
constexpr std::uint32_t firstRestoringVersion = 2;

} // namespace

RemoteDesktopPortalRoad::RemoteDesktopPortalRoad(DesktopPortalFrontend& frontend,
                                                 RestoreTokenStore tokens, ContinuousClock& clock,
                                                 RemoteDesktopPortalRoadConfig config,
                                                 QObject* parent)
    : QObject(parent)
    , frontend_(frontend)
    , tokens_(std::move(tokens))
    , clock_(clock)
    , config_(config) {
    connect(&frontend_, &DesktopPortalFrontend::instanceLeft, this, [this] {
        // The portal's sessions went with it, and a permission given for
        // this run: the next portal may ask again, which is announced again.
        announcedAsking_ = false;
        // Sends queued behind a starting session would otherwise wait for a start that cannot
        // finish, so they are answered `failed`. A started session has already been handed the
        // queue and only needs retiring.
        if (session_ && !session_->isStarted()) {
            qCWarning(lcRemoteDesktopPortal) << "The portal left while remote input started";
            failStart();
        } else {
            retireSession();
        }
        // Whether a portal still offers remote input (the bus may start the
        // next frontend, or none is left).
        readPortal();
    });
    // A portal that came after launch, or came back, may offer remote input
    // where the last reading found none.
    connect(&frontend_, &DesktopPortalFrontend::instanceAppeared, this,
            &RemoteDesktopPortalRoad::readPortal);
    readPortal();
}

// The callback has nothing to do: isOffered() and keepsPermission() look up the frontend's last
// reading themselves.
void RemoteDesktopPortalRoad::readPortal() {
    frontend_.readInterface(DesktopPortalNames::remoteDesktopInterface,
                            [](const DesktopPortalFrontend::Interface&) {});
}

RemoteDesktopPortalRoad::~RemoteDesktopPortalRoad() {
    session_.reset();
    answerQueued(Outcome::failed);
}

bool RemoteDesktopPortalRoad::isOffered() const {
    const std::optional<DesktopPortalFrontend::Interface> reading =
        frontend_.lastReading(DesktopPortalNames::remoteDesktopInterface);
    // False both when nothing has been read yet and when the reading found no version.
    return reading && reading->version;
}

KeystrokeRoadPermission RemoteDesktopPortalRoad::permission() const {
    if (refused_) {
        return KeystrokeRoadPermission::refused;
    }
    if (asking_) {
        return KeystrokeRoadPermission::asking;
    }
    // A kept permission outlasts its session: after a start that gave a restore token, a closed
    // session still reports `allowed`; without a token it falls back to `willAsk`.
    if ((session_ && session_->isStarted()) || permissionKept_) {
        return KeystrokeRoadPermission::allowed;
    }
    return failed_ ? KeystrokeRoadPermission::failed : KeystrokeRoadPermission::willAsk;
}

bool RemoteDesktopPortalRoad::keepsPermission() const {
    const std::optional<DesktopPortalFrontend::Interface> reading =
        frontend_.lastReading(DesktopPortalNames::remoteDesktopInterface);
    return reading && reading->version && *reading->version >= firstRestoringVersion;
}

void RemoteDesktopPortalRoad::send(SyntheticKeystroke keystroke, Completion done) {
    if (refused_) {
        done(Outcome::refused);
        return;
    }
    // An interim answer: the keystroke is queued all the same, and its completion is called again
    // with the final outcome.
    if (asking_) {
        done(Outcome::awaitingUser);
    }
    queued_.push_back({keystroke, std::move(done)});
    if (session_ && session_->isStarted()) {
        sendQueued();
        return;
    }
    // One reading or start serves all the sends made meanwhile; a second one here could open
    // another session.
    if (session_ || readingPortal_) {
        return; // sent once the session has started
    }
    readingPortal_ = true;
    // The reading may end after the road is gone, hence the QPointer.
    frontend_.readInterface(
        DesktopPortalNames::remoteDesktopInterface,
        [road = QPointer(this)](const DesktopPortalFrontend::Interface& portal) {
            if (road) {
                road->startSession(portal);
            }
        });
}

void RemoteDesktopPortalRoad::startSession(const DesktopPortalFrontend::Interface& portal) {
    // Cleared before any completion runs, so that a send made from one can begin a new reading.
    readingPortal_ = false;
    if (!portal.version) {
        answerQueued(Outcome::unavailable);
        return;
    }
    std::optional<QString> restoreToken;
    if (*portal.version >= firstRestoringVersion && tokens_.loadToken) {
        restoreToken = tokens_.loadToken();
    }
    // With a stored token the desktop may restore the permission silently, so nothing is
    // announced. The flag limits the announcement to one until the portal leaves.
    if (!restoreToken && !announcedAsking_) {
        announcedAsking_ = true;
        Q_EMIT desktopWillAsk();
    }
    session_ = std::make_unique<RemoteDesktopPortalSession>(
        portal.peer, clock_,
        RemoteDesktopPortalSession::Config{*portal.version, restoreToken, config_.requestTimeLimit,
                                           config_.startTimeLimit});
    // Kept only to be compared, never dereferenced: a result from a session that has since been
    // retired or replaced is ignored.
    const RemoteDesktopPortalSession* starting = session_.get();
    connect(session_.get(), &RemoteDesktopPortalSession::closed, this,
            &RemoteDesktopPortalRoad::retireSession);
    connect(session_.get(), &RemoteDesktopPortalSession::startRequested, this,
            &RemoteDesktopPortalRoad::handleStartRequested);
    session_->start([this, starting](const RemoteDesktopPortalSession::StartResult& result) {
        if (session_.get() == starting) {
            handleStarted(result);
        }
    });
}

// With the default grace of 250 ms, a Start answered after 100 ms cancels the timer and no send
// hears `awaitingUser`. One answered after 5 s has the waiting sends told at 250 ms and given
// their outcome at 5 s.
void RemoteDesktopPortalRoad::handleStartRequested() {
    dialogGrace_ = DelayedMainActorTask::schedule(clock_, config_.dialogGrace,
                                                  [this] { handleDialogShown(); });
}

void RemoteDesktopPortalRoad::handleDialogShown() {
    // Set before the loop, so a send made by a completion is told by send() itself, as it is not
    // in the copy. The queue stays intact for the final answers.
    asking_ = true;
    // A copy: a completion may send again.
    const std::deque<QueuedKeystroke> waiting = queued_;
    for (const QueuedKeystroke& keystroke : waiting) {
        keystroke.done(Outcome::awaitingUser);
    }
}

void RemoteDesktopPortalRoad::handleStarted(const RemoteDesktopPortalSession::StartResult& result) {
    // Cancelled first, or a late timer would set `asking_` again after the start had ended.
    dialogGrace_.cancel();
    asking_ = false;
    switch (result.outcome) {
    case RemoteDesktopPortalSession::StartOutcome::started:
        failed_ = false;
        if (result.restoreToken && tokens_.saveToken) {
            tokens_.saveToken(*result.restoreToken);
        }
        // Follows this start alone: a session started without a token clears what an earlier one
        // had kept.
        permissionKept_ = result.restoreToken.has_value();
        sendQueued();
        return;
    case RemoteDesktopPortalSession::StartOutcome::refused:
        qCInfo(lcRemoteDesktopPortal) << "The desktop refused remote input:" << result.failure;
        // Set before the queue is answered, so a completion that sends again is refused at once
        // instead of opening another dialog.
        refused_ = true;
        failed_ = false;
        permissionKept_ = false;
        retireSession();
        answerQueued(Outcome::refused);
        Q_EMIT refusedByDesktop();
        return;
    case RemoteDesktopPortalSession::StartOutcome::failed:
        qCWarning(lcRemoteDesktopPortal) << "No remote input session:" << result.failure;
        failStart();
        return;
    }
}

// Shared by a start that failed and a portal that left during one. The session is retired before
// the queue is answered; a completion that sends again then begins a new start rather than waiting
// on the dead session.
void RemoteDesktopPortalRoad::failStart() {
    dialogGrace_.cancel();
    asking_ = false;
    failed_ = true;
    permissionKept_ = false;
    retireSession();
    answerQueued(Outcome::failed);
}

void RemoteDesktopPortalRoad::sendQueued() {
    // The session is tested on each round because handleSendFailed() can clear it.
    while (!queued_.empty() && session_) {
        QueuedKeystroke next = std::move(queued_.front());
        queued_.pop_front();
        const RemoteDesktopPortalSession* sending = session_.get();
        // The completion travels with the callback and is called even if the road is gone. On
        // failure the session is retired first, so a retry made from the completion starts a new
        // one.
        session_->send(KeysymChord::of(next.keystroke).keyEvents(),
                       [road = QPointer(this), sending, done = std::move(next.done)](bool sent) {
                           if (!sent && road) {
                               road->handleSendFailed(sending);
                           }
                           done(sent ? Outcome::sent : Outcome::failed);
                       });
    }
}

// Several keystrokes may fail on the same session. The first failure retires it; the later ones no
// longer match and leave a newer session alone.
void RemoteDesktopPortalRoad::handleSendFailed(const RemoteDesktopPortalSession* session) {
    // A session the portal no longer takes keys for: the next send starts
    // another.
    if (session_.get() == session) {
        qCWarning(lcRemoteDesktopPortal) << "The portal did not take the key events";
        retireSession();
    }
}

void RemoteDesktopPortalRoad::answerQueued(Outcome outcome) {
    // Emptied before the completions run: a keystroke they send lands in the fresh queue and does
    // not receive this outcome.
    std::deque<QueuedKeystroke> answered = std::exchange(queued_, {});
    for (QueuedKeystroke& keystroke : answered) {
        keystroke.done(outcome);
    }
}

void RemoteDesktopPortalRoad::retireSession() {
    if (!session_) {
        return;
    }
    // Without this, a late `closed` from the retired session would retire its successor. Releasing
    // the pointer also makes `session_` null at once, though the object is deleted later.
    disconnect(session_.get(), nullptr, this, nullptr);
    // Later: this may run inside one of the session's own callbacks.
    session_.release()->deleteLater();
}

void RemoteDesktopPortalRoad::allowAskingAgain() {
    // The refusal already cleared `failed_` and `permissionKept_` and retired the session, so
    // permission() now gives `willAsk`. Nothing is started until the next send.
    refused_ = false;
}

} // namespace velmora
