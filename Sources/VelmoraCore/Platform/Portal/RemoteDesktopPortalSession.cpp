/*
 * Takes a RemoteDesktop portal session through CreateSession, SelectDevices and Start, one request
 * at a time: each response handler either issues the next request or ends the start through
 * finishStart. pending_ holds the current request, and sessionPath_ names the session whose Closed
 * signal is watched. Once Start grants a keyboard, send() passes key events to the queue that
 * handleStarted made. A Closed signal resets this state and then either fails the start under way
 * or emits closed().
 */
#include "RemoteDesktopPortalSession.h"

#include "DesktopPortalNames.h"

#include <QDBusObjectPath>

#include <utility>

namespace velmora {

namespace {

const QString closedSignal = QStringLiteral("Closed");

// The device types of SelectDevices and Start.
constexpr std::uint32_t keyboardDevice = 1;
// SelectDevices' persist_mode: keep the permission until it is revoked.
constexpr std::uint32_t persistUntilRevoked = 2;
// The first RemoteDesktop version with persist_mode and restore_token.
constexpr std::uint32_t firstPersistingVersion = 2;

} // namespace

RemoteDesktopPortalSession::RemoteDesktopPortalSession(DesktopPortalPeer portal,
                                                       ContinuousClock& clock, Config config)
    : portal_(std::move(portal)), clock_(clock), config_(std::move(config)) {}

RemoteDesktopPortalSession::~RemoteDesktopPortalSession() {
    // The request's callback holds a plain pointer to this session, so the request goes before
    // anything else is torn down.
    pending_.reset();
    if (sessionPath_.isEmpty()) {
        return;
    }
    unwatchClosed();
    // The path is set before CreateSession is answered, so it alone does not prove that a session
    // exists. Only a successful response sets created_; without it the signal is unsubscribed and
    // no Close is sent.
    if (created_) {
        portal_.connection.send(portal_.methodCall(
            sessionPath_, DesktopPortalNames::sessionInterface, QStringLiteral("Close")));
    }
}

void RemoteDesktopPortalSession::start(StartCompletion done) {
    startDone_ = std::move(done);
    // The token is chosen here so that the session's path can be worked out before the portal
    // answers; CreateSession gets the same token.
    const QString sessionToken = PortalRequest::newHandleToken();
    // Subscribed before the session exists, so an early Closed is not missed.
    watchClosed(portal_.sessionPath(sessionToken));
    request({DesktopPortalNames::remoteDesktopInterface,
             QStringLiteral("CreateSession"),
             {},
             {{QStringLiteral("session_handle_token"), sessionToken}}},
            config_.requestTimeLimit, &RemoteDesktopPortalSession::handleCreated);
}

void RemoteDesktopPortalSession::request(
    PortalRequest::Call call, ContinuousClock::Duration timeLimit,
    void (RemoteDesktopPortalSession::*handler)(const PortalResponse&)) {
    // The new request is built before the assignment destroys the previous one. A handler that
    // calls this replaces the very request whose callback it is running in.
    pending_ = std::make_unique<PortalRequest>(
        portal_, std::move(call), clock_, timeLimit,
        [this, handler](const PortalResponse& response) { (this->*handler)(response); });
}

void RemoteDesktopPortalSession::handleCreated(const PortalResponse& response) {
    if (response.status != PortalResponse::Status::success) {
        finishStart(
            {StartOutcome::failed, std::nullopt, response.describeFailure("CreateSession")});
        return;
    }
    created_ = true;
    const QString sessionPath = response.sessionHandle();
    // The path the portal returns wins over the one worked out from the token; an empty one keeps
    // the latter. unwatchClosed() has to come first, because it reads sessionPath_ and
    // watchClosed() overwrites it.
    if (!sessionPath.isEmpty() && sessionPath != sessionPath_) {
        unwatchClosed();
        watchClosed(sessionPath);
    }
    request({DesktopPortalNames::remoteDesktopInterface,
             QStringLiteral("SelectDevices"),
             {QVariant::fromValue(QDBusObjectPath(sessionPath_))},
             deviceSelection()},
            config_.requestTimeLimit, &RemoteDesktopPortalSession::handleDevicesSelected);
}

QVariantMap RemoteDesktopPortalSession::deviceSelection() const {
    // The values are unsigned 32-bit so that they travel as D-Bus type u. With a restore token
    // configured, version 1 still gets only types = 1, while version 2 gets types = 1,
    // persist_mode = 2 and the token.
    QVariantMap options{{QStringLiteral("types"), keyboardDevice}};
    if (config_.portalVersion >= firstPersistingVersion) {
        options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
        if (config_.restoreToken) {
            options.insert(QStringLiteral("restore_token"), *config_.restoreToken);
        }
    }
    return options;
}

void RemoteDesktopPortalSession::handleDevicesSelected(const PortalResponse& response) {
    if (response.status != PortalResponse::Status::success) {
        finishStart(
            {StartOutcome::failed, std::nullopt, response.describeFailure("SelectDevices")});
        return;
    }
    // No parent window: the program's windows never take the focus.
    request({DesktopPortalNames::remoteDesktopInterface,
             QStringLiteral("Start"),
             {QVariant::fromValue(QDBusObjectPath(sessionPath_)), QString()},
             {}},
            config_.startTimeLimit, &RemoteDesktopPortalSession::handleStarted);
    // Emitted once the request is in place, and as the last step, so nothing here touches the
    // session after a receiver has run.
    Q_EMIT startRequested();
}

void RemoteDesktopPortalSession::handleStarted(const PortalResponse& response) {
    // Only a cancelled dialog counts as the user's refusal; the other unsuccessful statuses are
    // failures.
    switch (response.status) {
    case PortalResponse::Status::success:
        break;
    case PortalResponse::Status::cancelled:
        finishStart({StartOutcome::refused, std::nullopt, response.describeFailure("Start")});
        return;
    case PortalResponse::Status::endedOtherwise:
    case PortalResponse::Status::callFailed:
    case PortalResponse::Status::timedOut:
        finishStart({StartOutcome::failed, std::nullopt, response.describeFailure("Start")});
        return;
    }
    // A missing entry converts to 0 and so reads as no keyboard. The value is a bit mask: 3 & 1 is
    // 1 and passes, 2 & 1 is 0 and is refused. After a refusal created_ stays set, so the
    // destructor still closes the session at the portal.
    const std::uint32_t devices = response.results.value(QStringLiteral("devices")).toUInt();
    if ((devices & keyboardDevice) == 0) {
        finishStart(
            {StartOutcome::refused, std::nullopt, QStringLiteral("Start granted no keyboard")});
        return;
    }
    // Both members are set before finishStart, so the completion can already call send(). Nothing
    // may follow finishStart, since the completion may destroy this object.
    started_ = true;
    keyEvents_ = RemoteDesktopKeyEventQueue::create(portal_, sessionPath_);
    const QVariant restoreToken = response.results.value(QStringLiteral("restore_token"));
    finishStart({StartOutcome::started,
                 restoreToken.isValid() ? std::optional(restoreToken.toString()) : std::nullopt,
                 {}});
}

void RemoteDesktopPortalSession::finishStart(StartResult result) {
    // Kept until the session goes: `done` may destroy it.
    if (startDone_) {
        // The exchange empties startDone_ before the call, so a second finishStart does nothing.
        // The function being called lives in a temporary and outlasts the session if it destroys
        // it.
        std::exchange(startDone_, {})(result);
    }
}

void RemoteDesktopPortalSession::send(const std::vector<KeysymChord::KeyEvent>& events,
                                      SendCompletion done) {
    // handleClosed clears started_ but leaves keyEvents_ in place, so this check also turns away
    // sends made after the desktop closed the session.
    if (!started_) {
        done(false);
        return;
    }
    keyEvents_->enqueue(events, std::move(done));
}

void RemoteDesktopPortalSession::watchClosed(const QString& path) {
    sessionPath_ = path;
    portal_.connection.connect(portal_.owner, sessionPath_, DesktopPortalNames::sessionInterface,
                               closedSignal, this, SLOT(handleClosed(QVariantMap)));
}

// The arguments have to match those of watchClosed, and sessionPath_ must still hold the watched
// path, so callers unsubscribe before they change or clear it.
void RemoteDesktopPortalSession::unwatchClosed() {
    portal_.connection.disconnect(portal_.owner, sessionPath_, DesktopPortalNames::sessionInterface,
                                  closedSignal, this, SLOT(handleClosed(QVariantMap)));
}

void RemoteDesktopPortalSession::handleClosed(const QVariantMap& /*details*/) {
    unwatchClosed();
    sessionPath_.clear();
    // Together with the empty path this keeps the destructor from sending Close to a session that
    // is already gone.
    created_ = false;
    started_ = false;
    // Dropped before the start is ended, so that no later response carries on with the closed
    // session.
    pending_.reset();
    if (startDone_) {
        finishStart({StartOutcome::failed, std::nullopt,
                     QStringLiteral("the desktop closed the session while it started")});
        return;
    }
    // Last: a receiver may destroy the session.
    Q_EMIT closed();
}

} // namespace velmora
