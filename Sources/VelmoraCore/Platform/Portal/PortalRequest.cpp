/*
 * Sends one portal call and turns whatever ends it into a single PortalResponse. The constructor
 * subscribes, sends and sets the alarm; after that the method's error, the Response signal and the
 * time limit compete. Whichever comes first clears `path_` through unsubscribe() and calls
 * finish(), and the handlers that run later see the empty path and return.
 */
#include "PortalRequest.h"

#include "DesktopPortalNames.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

#include <utility>

namespace velmora {

namespace {

const QString responseSignal = QStringLiteral("Response");

} // namespace

PortalRequest::PortalRequest(DesktopPortalPeer portal, Call call, ContinuousClock& clock,
                             ContinuousClock::Duration timeLimit, Completion done)
    : portal_(std::move(portal)), done_(std::move(done)) {
    const QString handleToken = newHandleToken();
    subscribe(portal_.requestPath(handleToken));

    // The portal builds the request's path from this token, so it must be the one subscribed to
    // above.
    call.options.insert(QStringLiteral("handle_token"), handleToken);
    QDBusMessage message = portal_.methodCall(call.interface, call.method);
    message.setArguments(call.arguments << call.options);
    // The watcher is a child of the request, so no reply is delivered once the request is
    // destroyed.
    auto* watcher = new QDBusPendingCallWatcher(portal_.connection.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalRequest::handleMethodReply);

    timeLimit_ = clock.wakeAt(clock.deadlineAfter(timeLimit), [this] { handleTimeLimit(); });
}

PortalRequest::~PortalRequest() {
    if (!path_.isEmpty()) {
        closeAtPortal();
        unsubscribe();
    }
}

QString PortalRequest::newHandleToken() {
    // Hexadecimal without padding: a random value of 255 would end the token in "ff".
    return QStringLiteral("dantrel_") +
           QString::number(QRandomGenerator::global()->generate64(), 16);
}

void PortalRequest::subscribe(const QString& path) {
    path_ = path;
    // The slot's argument types must match the signal's D-Bus signature, a uint and a map of
    // variants, or the signal is not delivered.
    portal_.connection.connect(portal_.owner, path_, DesktopPortalNames::requestInterface,
                               responseSignal, this, SLOT(handleResponse(uint, QVariantMap)));
}

void PortalRequest::unsubscribe() {
    portal_.connection.disconnect(portal_.owner, path_, DesktopPortalNames::requestInterface,
                                  responseSignal, this, SLOT(handleResponse(uint, QVariantMap)));
    path_.clear();
}

void PortalRequest::handleMethodReply(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    if (path_.isEmpty()) {
        return; // ended already: a Response or the time limit came first
    }
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        unsubscribe();
        finish({PortalResponse::Status::callFailed, {}, reply.error().message()});
        return;
    }
    const QString returnedPath = reply.value().path();
    // The old path is dropped first, since subscribe() overwrites the `path_` that unsubscribe()
    // needs. Afterwards a close also goes to the returned path.
    if (returnedPath != path_) {
        // A frontend that picks paths of its own (before 0.9).
        unsubscribe();
        subscribe(returnedPath);
    }
}

void PortalRequest::handleResponse(uint code, const QVariantMap& results) {
    if (path_.isEmpty()) {
        return;
    }
    unsubscribe();
    finish({PortalResponse::statusFromCode(code), results, {}});
}

void PortalRequest::handleTimeLimit() {
    if (path_.isEmpty()) {
        return;
    }
    // Closing needs `path_`, so it comes before unsubscribe() clears it.
    closeAtPortal();
    unsubscribe();
    finish({PortalResponse::Status::timedOut, {}, {}});
}

void PortalRequest::closeAtPortal() {
    // Fire and forget: the portal answers nothing the caller still needs.
    portal_.connection.send(
        portal_.methodCall(path_, DesktopPortalNames::requestInterface, QStringLiteral("Close")));
}

// Callers unsubscribe first, so a destructor run from inside `done` finds an empty path and sends
// no Close. The callback is moved out of the member to outlive the request.
void PortalRequest::finish(PortalResponse response) {
    timeLimit_.reset();
    // Last: `done` may destroy this request.
    std::exchange(done_, {})(response);
}

} // namespace velmora
