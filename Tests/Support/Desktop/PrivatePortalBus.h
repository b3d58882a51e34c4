#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A session bus of one test's own on which the real portal frontend
// (xdg-desktop-portal) starts when first called, as on a desktop, but with
// nothing of the machine's: the bus has its own configuration and its own
// service folder (holding the frontend's packaged service file, pointed at
// the real binary), and the frontend reads its backends from a folder of
// the bus's own, for a desktop named after the test.
//
// With `Backend::remoteDesktop` that folder names one backend for the
// RemoteDesktop portal, whose bus name backendBusName() tells; the test
// brings the backend (FakeRemoteDesktopBackend). `Backend::globalShortcuts`
// names one for the GlobalShortcuts portal instead (FakeGlobalShortcutsBackend).
// With `Backend::none` the frontend has no backend and offers neither.
// `Frontend::absent` leaves the frontend out of the bus altogether.
class PrivatePortalBus {
public:
    enum class Backend { remoteDesktop, globalShortcuts, none };
    enum class Frontend { activatable, absent };

    explicit PrivatePortalBus(QString desktopName, Backend backend = Backend::remoteDesktop,
                              Frontend frontend = Frontend::activatable);
    ~PrivatePortalBus();
    PrivatePortalBus(const PrivatePortalBus&) = delete;
    PrivatePortalBus& operator=(const PrivatePortalBus&) = delete;

    // Empty when the bus runs; else what went wrong.
    const QString& failure() const { return failure_; }
    QString backendBusName() const;

    // A connection of its own to the bus, closed with the bus. Each one
    // is a separate peer with a unique name of its own.
    QDBusConnection connect() const;
    // Stops the running frontend instance as a crash would, and waits until
    // it has left the bus; the next call to the portal starts another.
    // Returns whether one ran.
    bool stopFrontend() const;

private:
    bool writeConfiguration(Backend backend, Frontend frontend);
    QString folderPath(const QString& name) const;
    void fail(const QString& why);

    QString desktopName_;
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString failure_;
    mutable QStringList connectionNames_;
};

} // namespace velmora::test
