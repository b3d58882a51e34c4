/*
 * Turns logind's sleep announcement into the willSleep signal: the constructor subscribes on the
 * given bus, and the slot passes on the announcements that carry true.
 */
#include "SystemSleepWatcher.h"

#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QCoreApplication>

namespace velmora {

SystemSleepWatcher::SystemSleepWatcher(QDBusConnection bus, const QString& serviceName,
                                       QObject* parent)
    : SleepWatch(parent) {
    // Stays false on a disconnected bus or when the subscription is refused, and nothing tries
    // again later.
    isListening_ =
        bus.isConnected() &&
        bus.connect(serviceName, QString(managerObjectPath), QString(managerInterfaceName),
                    QStringLiteral("PrepareForSleep"), this, SLOT(handlePrepareForSleep(bool)));
}

SystemSleepWatcher& SystemSleepWatcher::shared() {
    return RootInstance<SystemSleepWatcher>::installed("SystemSleepWatcher");
}

void SystemSleepWatcher::handlePrepareForSleep(bool start) {
    // The same signal with false announces the wake-up.
    if (start) {
        Q_EMIT willSleep();
    }
}

} // namespace velmora
