#pragma once

#include "PrivatePortalBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::test {

// A RemoteDesktop portal backend (org.freedesktop.impl.portal.RemoteDesktop)
// for the real frontend on a PrivatePortalBus: it answers the frontend's
// CreateSession, SelectDevices and Start, the Request and Session objects'
// Close, and the properties `version` and `AvailableDeviceTypes`, and writes
// down every call and key event. Start grants a keyboard unless told to
// fail (response 2, as a backend whose dialog could not start), to cancel
// (response 1, the user's "no") or not to answer until told (a dialog left
// open); the backend can close a session as the desktop would, and leave the
// bus. It lives on a connection of its own
// and answers from the main thread's event loop.
class FakeRemoteDesktopBackend final : public QDBusVirtualObject {
public:
    enum class StartAnswer { grantKeyboard, fail, cancel, never };

    // A CreateSession, SelectDevices or Start as the backend received it.
    struct Call {
        QString method;
        QString requestPath;
        QString sessionPath;
        QVariantMap options;
    };
    struct KeyEvent {
        QString sessionPath;
        std::int32_t keysym = 0;
        std::uint32_t state = 0;
    };

    explicit FakeRemoteDesktopBackend(const PrivatePortalBus& bus);
    ~FakeRemoteDesktopBackend() override;
    FakeRemoteDesktopBackend(const FakeRemoteDesktopBackend&) = delete;
    FakeRemoteDesktopBackend& operator=(const FakeRemoteDesktopBackend&) = delete;

    bool isOnBus() const { return onBus_; }

    void answerStartWith(StartAnswer answer) { startAnswer_ = answer; }
    // Answers the Starts left waiting, as the user answering the dialog.
    void answerWaitingStarts(StartAnswer answer);

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsOf(const QString& method) const;
    const std::vector<KeyEvent>& keyEvents() const { return keyEvents_; }
    // The Request and Session objects the frontend closed, oldest first.
    const QStringList& closedRequests() const { return closedRequests_; }
    const QStringList& closedSessions() const { return closedSessions_; }

    // As when the desktop ends the session: its Session object says Closed.
    void closeSession(const QString& sessionPath);
    // Leaves the bus without a word, as a backend that crashed.
    void leaveBus();

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    void answerProperties(const QDBusMessage& message, const QDBusConnection& connection) const;
    void answerPortalMethod(const QDBusMessage& message, const QDBusConnection& connection);
    Call record(const QDBusMessage& message);
    void answerStart(const QDBusMessage& message, const QDBusConnection& connection,
                     StartAnswer answer);

    QString connectionName_;
    QDBusConnection connection_;
    bool onBus_ = false;
    StartAnswer startAnswer_ = StartAnswer::grantKeyboard;
    std::vector<Call> calls_;
    std::vector<KeyEvent> keyEvents_;
    QStringList closedRequests_;
    QStringList closedSessions_;
    // Start calls left unanswered.
    std::vector<QDBusMessage> unanswered_;
};

} // namespace velmora::test
