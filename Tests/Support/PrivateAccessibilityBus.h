#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace dantrel::test {

// A session bus of one test's own with the desktop's accessibility bus
// running on it, as in a desktop session (at-spi2-core's bus launcher, and
// through it the AT-SPI registry), and nothing else of the machine's. Programs started with address() as their session bus register
// their windows there when their toolkit's accessibility is on. Everything
// it started ends with it.
class PrivateAccessibilityBus {
public:
    // Whether at-spi2-core's launcher is installed.
    static bool isInstalled();

    PrivateAccessibilityBus();
    ~PrivateAccessibilityBus();
    PrivateAccessibilityBus(const PrivateAccessibilityBus&) = delete;
    PrivateAccessibilityBus& operator=(const PrivateAccessibilityBus&) = delete;

    // Empty when the bus runs; else what went wrong.
    const QString& failure() const { return failure_; }
    // The session bus's address, as a DBUS_SESSION_BUS_ADDRESS value.
    const QString& address() const { return address_; }
    // A connection to the session bus, closed with the bus.
    QDBusConnection connection() const;

private:
    void fail(const QString& why);
    void stopLauncher() const;

    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString connectionName_;
    QString failure_;
};

} // namespace dantrel::test
