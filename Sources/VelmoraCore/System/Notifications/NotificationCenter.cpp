/*
 * Relays each posted notice to its listeners by emitting one signal.
 */
#include "NotificationCenter.h"

namespace velmora {

NotificationCenter::NotificationCenter(QObject* parent) : QObject(parent) {}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    Q_EMIT notificationPosted(name, userInfo);
}

} // namespace velmora
