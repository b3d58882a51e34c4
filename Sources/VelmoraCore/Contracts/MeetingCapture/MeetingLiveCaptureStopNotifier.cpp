/*
 * Turns a report from any thread into a signal on the notifier's own thread. The typed call packs
 * its arguments into a map and hands it to post(), which queues the emission.
 */
#include "MeetingLiveCaptureStopNotifier.h"

#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackendNotification.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QMetaObject>

namespace velmora {

MeetingLiveCaptureStopNotifier& MeetingLiveCaptureStopNotifier::shared() {
    return RootInstance<MeetingLiveCaptureStopNotifier>::installed(
        "MeetingLiveCaptureStopNotifier");
}

MeetingLiveCaptureStopNotifier::MeetingLiveCaptureStopNotifier(QObject* parent) : QObject(parent) {}

void MeetingLiveCaptureStopNotifier::post(const QVariantMap& userInfo) {
    // Queued even on the notifier's own thread, so no listener runs inside post(). The map is
    // captured by value because the caller's may be gone by then.
    QMetaObject::invokeMethod(
        this, [this, userInfo] { Q_EMIT didStopUnexpectedly(userInfo); }, Qt::QueuedConnection);
}

void MeetingLiveCaptureStopNotifier::postUnexpectedStop(const QUuid& meetingID,
                                                        const QString& errorMessage) {
    post({
        {QString(MeetingLiveCaptureBackendNotification::meetingID), QVariant::fromValue(meetingID)},
        {QString(MeetingLiveCaptureBackendNotification::errorMessage), errorMessage},
    });
}

} // namespace velmora
