#pragma once

#include "VelmoraCore/Contracts/Power/SleepWatch.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace velmora {

// Announces that the computer is about to sleep, from logind's
// PrepareForSleep(true) signal (org.freedesktop.login1.Manager on the system
// bus). Lives on the main thread; without a bus it never announces anything.
class SystemSleepWatcher final : public SleepWatch {
    Q_OBJECT

public:
    static constexpr QLatin1StringView logindServiceName{"org.freedesktop.login1"};
    static constexpr QLatin1StringView managerObjectPath{"/org/freedesktop/login1"};
    static constexpr QLatin1StringView managerInterfaceName{"org.freedesktop.login1.Manager"};

    // Listens to the manager owning serviceName on bus.
    SystemSleepWatcher(QDBusConnection bus, const QString& serviceName, QObject* parent = nullptr);

    // The watcher on the system bus.
    static SystemSleepWatcher& shared();

    bool isListening() const { return isListening_; }

private Q_SLOTS:
    void handlePrepareForSleep(bool start);

private:
    bool isListening_ = false;
};

} // namespace velmora
