/*
 * Posts notices to the desktop's notification service and maps its numeric ids back to the
 * caller's request identifiers. add() lets one Notify call per identifier run at a time; send()
 * makes the call, and finishSend() records the id from the answer, reports to the caller and sends
 * a post that waited meanwhile. Two maps, request to id and id to request, must agree: the first
 * lets a later post replace the notice on screen, the second tells this program's notices from
 * others when a signal arrives. Calls are asynchronous, so completions run from the event loop,
 * except for a superseded post's, which runs inside add().
 */
#include "FreedesktopNotifier.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>

namespace velmora {

namespace {

// The service picks how long a notice stays.
constexpr int serverDefaultTimeout = -1;

QDBusMessage methodCall(const QString& serviceName, const QString& method) {
    return QDBusMessage::createMethodCall(serviceName, FreedesktopNotifier::objectPath,
                                          FreedesktopNotifier::interfaceName, method);
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QString serviceName, QObject* parent)
    : DesktopNotifier(parent)
    , serviceName_(std::move(serviceName))
    , connection_(QDBusConnection::sessionBus()) {
    // The slots are bound by their text signatures, so the names and parameter types here must
    // match the declarations; a mismatch shows only at run time.
    connection_.connect(serviceName_, objectPath, interfaceName, QStringLiteral("ActionInvoked"),
                        this, SLOT(handleActionInvoked(uint, QString)));
    connection_.connect(serviceName_, objectPath, interfaceName,
                        QStringLiteral("NotificationClosed"), this,
                        SLOT(handleNotificationClosed(uint, uint)));
}

FreedesktopNotifier::~FreedesktopNotifier() {
    connection_.disconnect(serviceName_, objectPath, interfaceName, QStringLiteral("ActionInvoked"),
                           this, SLOT(handleActionInvoked(uint, QString)));
    connection_.disconnect(serviceName_, objectPath, interfaceName,
                           QStringLiteral("NotificationClosed"), this,
                           SLOT(handleNotificationClosed(uint, uint)));
}

// Read when a post is sent, so a change affects later posts, including one still waiting, but not
// notices already shown.
void FreedesktopNotifier::setNotificationCategories(std::vector<NotificationCategory> categories) {
    categories_ = std::move(categories);
}

// Asks the user nothing: a service that answers at all counts as authorization, and an error
// passes its message on.
void FreedesktopNotifier::requestAuthorization(AuthorizationCompletion completion) {
    const QDBusPendingCall call =
        connection_.asyncCall(methodCall(serviceName_, QStringLiteral("GetServerInformation")));
    // Owned by the notifier, so destroying the notifier drops the pending answer and the
    // completion is then not called.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [completion = std::move(completion)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError()) {
                    completion(false, finished->error().message());
                } else {
                    completion(true, std::nullopt);
                }
            });
}

void FreedesktopNotifier::add(const NotificationRequest& request, DeliveryCompletion completion) {
    PendingPost post{request, std::move(completion)};
    // The id to replace is known only from the service's answer, so a second post sent now would
    // appear as a separate notice. If A1 is in flight and A2 then A3 arrive under the same
    // identifier, A2 completes without an error and is never sent, and A3 goes out after A1's
    // answer.
    if (postsInFlight_.contains(request.identifier)) {
        const auto superseded = followUpPosts_.find(request.identifier);
        if (superseded != followUpPosts_.end() && superseded->second.completion) {
            // Replaced before it was shown, as a newer notice replaces an older one.
            superseded->second.completion(std::nullopt);
        }
        followUpPosts_.insert_or_assign(request.identifier, std::move(post));
        return;
    }
    send(std::move(post));
}

QStringList FreedesktopNotifier::actionsFor(const NotificationRequest& request) const {
    if (!request.categoryIdentifier) {
        return {};
    }
    const auto category = std::ranges::find(categories_, *request.categoryIdentifier,
                                            &NotificationCategory::identifier);
    // An unknown category gives a notice without actions, not an error.
    if (category == categories_.end() || category->actions.empty()) {
        return {};
    }
    // Clicking the notice itself invokes "default"; services that list it
    // show the first action's title for it.
    QStringList actions{NotificationResponse::defaultActionIdentifier,
                        category->actions.front().title};
    // Notify takes keys and titles in turn. One action "open" titled "Open" gives four entries:
    // the default key, "Open", "open", "Open".
    for (const NotificationAction& action : category->actions) {
        actions << action.identifier << action.title;
    }
    return actions;
}

void FreedesktopNotifier::send(PendingPost post) {
    // Refers into post, so it must not be used once post has moved into the handler below.
    const NotificationRequest& request = post.request;
    const auto shown = noticeIdsByRequest_.find(request.identifier);
    // 0 asks for a new notice; any other id replaces that notice in place.
    const uint replacesId = shown != noticeIdsByRequest_.end() ? shown->second : 0U;
    QVariantMap hints{{QStringLiteral("desktop-entry"), QString(desktopEntry)}};
    if (!request.playsDefaultSound) {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    QDBusMessage message = methodCall(serviceName_, QStringLiteral("Notify"));
    message << AppBranding::displayName << replacesId << QString() << request.title << request.body
            << actionsFor(request) << hints << serverDefaultTimeout;

    // Marked before the call, so that an add() for the same identifier waits until finishSend()
    // clears the mark.
    postsInFlight_.insert(request.identifier);
    const QDBusPendingCall call = connection_.asyncCall(message);
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, post = std::move(post)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    finishSend(post, std::nullopt, reply.error().message());
                } else {
                    finishSend(post, reply.value(), std::nullopt);
                }
            });
}

void FreedesktopNotifier::finishSend(const PendingPost& post,
                                     const std::optional<uint>& notificationId,
                                     const std::optional<QString>& error) {
    const QString& identifier = post.request.identifier;
    // Cleared on failure too; otherwise later posts under this identifier would wait for an answer
    // that never comes.
    postsInFlight_.erase(identifier);
    // A failed post leaves both maps alone, so a notice shown earlier can still be replaced and
    // still reports its actions.
    if (notificationId) {
        const auto previous = noticeIdsByRequest_.find(identifier);
        // The service may give a new id instead of reusing the old one. If 7 becomes 9, the entry
        // for 7 goes, and late signals for 7 are then ignored.
        if (previous != noticeIdsByRequest_.end() && previous->second != *notificationId) {
            shownNotices_.erase(previous->second);
        }
        noticeIdsByRequest_.insert_or_assign(identifier, *notificationId);
        shownNotices_.insert_or_assign(*notificationId,
                                       ShownNotice{identifier, post.request.categoryIdentifier});
    }
    if (post.completion) {
        post.completion(error);
    }
    const auto followUp = followUpPosts_.find(identifier);
    if (followUp != followUpPosts_.end()) {
        // Taken out of the map before sending, so that the answer to this post does not find it
        // there and send it again.
        PendingPost next = std::move(followUp->second);
        followUpPosts_.erase(followUp);
        send(std::move(next));
    }
}

void FreedesktopNotifier::handleActionInvoked(uint notificationId, const QString& actionKey) {
    const auto shown = shownNotices_.find(notificationId);
    if (shown == shownNotices_.end()) {
        return; // another program's notice
    }
    // The entry stays after an action; it is removed when the service reports the notice closed.
    Q_EMIT responseReceived(NotificationResponse{shown->second.requestIdentifier,
                                                 shown->second.categoryIdentifier, actionKey});
}

void FreedesktopNotifier::handleNotificationClosed(uint notificationId, uint /*reason*/) {
    const auto shown = shownNotices_.find(notificationId);
    if (shown == shownNotices_.end()) {
        return;
    }
    const auto byRequest = noticeIdsByRequest_.find(shown->second.requestIdentifier);
    // Forgets the id only if the request still points at this notice. The next post for that
    // request then sends 0 and shows a new one.
    if (byRequest != noticeIdsByRequest_.end() && byRequest->second == notificationId) {
        noticeIdsByRequest_.erase(byRequest);
    }
    // Erased last, because the lookup above reads the request identifier from this entry.
    shownNotices_.erase(shown);
}

} // namespace velmora
