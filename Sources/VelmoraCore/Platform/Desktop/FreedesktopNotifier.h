#pragma once

#include "VelmoraCore/Contracts/Notifications/DesktopNotifier.h"

#include <QDBusConnection>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace velmora {

// Posts notices through the desktop's notification service
// (org.freedesktop.Notifications on the session bus) and reports the actions
// the user chooses on them.
//
// A notice posted under the identifier of one still on screen replaces it:
// the service is asked to replace the earlier notice's id. Posts under one
// identifier are sent one at a time, so a quick second post still replaces
// the first; while one waits for the service's answer only the newest
// follow-up is kept. Everything is asynchronous and never blocks on the
// service. Main thread only.
class FreedesktopNotifier final : public DesktopNotifier {
    Q_OBJECT

public:
    static constexpr QLatin1StringView defaultServiceName = desktopNotificationServiceName;
    static constexpr QLatin1StringView objectPath{"/org/freedesktop/Notifications"};
    static constexpr QLatin1StringView interfaceName{"org.freedesktop.Notifications"};
    // The desktop entry the notices belong to.
    static constexpr QLatin1StringView desktopEntry{"com.dantrel.Dantrel"};

    // Talks to the service owning serviceName on the session bus.
    explicit FreedesktopNotifier(QString serviceName = QString(defaultServiceName),
                                 QObject* parent = nullptr);
    ~FreedesktopNotifier() override;

    // The categories notices may name; replaces any set before.
    void setNotificationCategories(std::vector<NotificationCategory> categories) override;

    // Asks whether the notification service answers: granted when it does,
    // else the bus's error.
    void requestAuthorization(AuthorizationCompletion completion) override;

    // Posts the notice; completion (optional) learns whether the service
    // took it.
    void add(const NotificationRequest& request, DeliveryCompletion completion = {}) override;

private Q_SLOTS:
    void handleActionInvoked(uint notificationId, const QString& actionKey);
    void handleNotificationClosed(uint notificationId, uint reason);

private:
    struct ShownNotice {
        QString requestIdentifier;
        std::optional<QString> categoryIdentifier;
    };
    struct PendingPost {
        NotificationRequest request;
        DeliveryCompletion completion;
    };

    void send(PendingPost post);
    void finishSend(const PendingPost& post, const std::optional<uint>& notificationId,
                    const std::optional<QString>& error);
    QStringList actionsFor(const NotificationRequest& request) const;

    QString serviceName_;
    QDBusConnection connection_;
    std::vector<NotificationCategory> categories_;
    // Notices the service showed, by its id, and the reverse.
    std::map<uint, ShownNotice> shownNotices_;
    std::map<QString, uint> noticeIdsByRequest_;
    // Identifiers with a post waiting for the service's answer, and the
    // newest post to send after it.
    std::set<QString> postsInFlight_;
    std::map<QString, PendingPost> followUpPosts_;
};

} // namespace velmora
