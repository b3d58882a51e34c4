#pragma once

#include "Support/Desktop/PrivatePortalBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace velmora::test {

// A portal frontend newer than this machine's (1.19.4 on: the host
// registry, RemoteDesktop version 2 with restore tokens), stood in for by
// the test on a PrivatePortalBus started without the real one. It answers
// as the real frontend does: each RemoteDesktop method returns its Request
// path at once and the Response follows as that object's signal. Start
// grants the keyboard and gives a restore token. It writes down every
// method call in order; property reads are not calls. Answers from the main
// thread's event loop.
class StandInPortalFrontend final : public QDBusVirtualObject {
public:
    struct Call {
        QString method;
        QVariantList arguments;
        // The last argument as options, where it is a map.
        QVariantMap options;
    };

    static inline const QString restoreTokenGiven = QStringLiteral("restore-token-from-start");

    explicit StandInPortalFrontend(const PrivatePortalBus& bus);
    ~StandInPortalFrontend() override;
    StandInPortalFrontend(const StandInPortalFrontend&) = delete;
    StandInPortalFrontend& operator=(const StandInPortalFrontend&) = delete;

    bool isOnBus() const { return onBus_; }
    const std::vector<Call>& calls() const { return calls_; }
    QStringList methods() const;
    std::optional<Call> firstCallOf(const QString& method) const;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    void answerVersion(const QDBusMessage& message, const QDBusConnection& connection) const;
    void answerRemoteDesktop(const QDBusMessage& message, const QDBusConnection& connection,
                             const Call& call);

    QDBusConnection connection_;
    bool onBus_ = false;
    std::vector<Call> calls_;
};

} // namespace velmora::test
