#include "NotificationCenter.h"

#include <QCoreApplication>

namespace velmora {

NotificationCenter::NotificationCenter(QObject* parent) : QObject(parent) {}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* const center = new NotificationCenter(QCoreApplication::instance());
    return *center;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    Q_EMIT notificationPosted(name, userInfo);
}

} // namespace velmora
