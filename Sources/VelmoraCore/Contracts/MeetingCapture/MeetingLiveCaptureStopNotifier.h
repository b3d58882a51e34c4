#pragma once

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

namespace velmora {

// Carries a capture backend's news that a running capture ended on its own
// to whoever listens. Backends post from whatever thread noticed the
// failure; the signal is always emitted later, from the event loop of the
// thread the notifier lives on (the main thread for the shared one).
class MeetingLiveCaptureStopNotifier final : public QObject {
    Q_OBJECT

public:
    // The application's notifier.
    static MeetingLiveCaptureStopNotifier& shared();

    explicit MeetingLiveCaptureStopNotifier(QObject* parent = nullptr);

    // Any thread. Emits didStopUnexpectedly with these details (keys in
    // MeetingLiveCaptureBackendNotification).
    void post(const QVariantMap& userInfo);
    // Any thread. The meeting's id as a QUuid and the message.
    void postUnexpectedStop(const QUuid& meetingID, const QString& errorMessage);

Q_SIGNALS:
    void didStopUnexpectedly(const QVariantMap& userInfo);
};

} // namespace velmora
