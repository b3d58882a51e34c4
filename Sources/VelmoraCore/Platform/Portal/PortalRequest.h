#pragma once

#include "DesktopPortalPeer.h"
#include "PortalResponse.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QDBusPendingCallWatcher;

namespace velmora {

// One call of a portal method that answers through a Request object: the
// method returns the request's path at once, and the portal's Response
// signal on that path carries the outcome later (after a dialog, perhaps).
//
// The request subscribes to Response on the path the portal will use before
// it sends the call, so a quick answer is never missed; when the method
// returns another path it follows that one. Nothing blocks: `done` is called
// once, from the event loop, with the Response, the bus's error when the
// call failed, or `timedOut` when no Response came within the time limit
// (the request is then closed at the portal). Destroying the request before
// it ended closes it at the portal and never calls `done`; `done` may
// destroy the request. Main thread only.
class PortalRequest final : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const PortalResponse&)>;

    // A portal method whose last argument is its options.
    struct Call {
        QString interface;
        QString method;
        // The arguments before the options.
        QVariantList arguments;
        // The options; the request adds its "handle_token".
        QVariantMap options;
    };

    PortalRequest(DesktopPortalPeer portal, Call call, ContinuousClock& clock,
                  ContinuousClock::Duration timeLimit, Completion done);
    ~PortalRequest() override;
    PortalRequest(const PortalRequest&) = delete;
    PortalRequest& operator=(const PortalRequest&) = delete;

    // A fresh token for a request's or a session's object path: letters,
    // digits and '_' only, unique to this caller.
    static QString newHandleToken();

private Q_SLOTS:
    void handleResponse(uint code, const QVariantMap& results);

private:
    void subscribe(const QString& path);
    void unsubscribe();
    void handleMethodReply(QDBusPendingCallWatcher* watcher);
    void handleTimeLimit();
    void closeAtPortal();
    void finish(PortalResponse response);

    DesktopPortalPeer portal_;
    // The Request object's path whose Response is awaited; empty once the
    // request ended.
    QString path_;
    std::unique_ptr<ClockAlarm> timeLimit_;
    Completion done_;
};

} // namespace velmora
