#pragma once

#include "DesktopPortalNames.h"
#include "DesktopPortalPeer.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QDBusPendingCallWatcher;

namespace velmora {

// The desktop portal frontend (xdg-desktop-portal) on one bus connection,
// read without blocking: which instance answers, and which portal interfaces
// it offers in which version. On frontends that have the host registry
// (1.19.4 on) this program's app id is registered with each instance once,
// before any other portal call. Readings hold until that instance, or a
// desktop backend the frontend hands calls to (a bus name under
// `backendNamespace`, e.g. org.freedesktop.impl.portal.desktop.kde), leaves
// or joins the bus; the next reading asks afresh. A backend may restart
// without closing its sessions, so its leaving counts as the sessions'
// end. The composition root builds one for the session bus and hands it to
// every portal user. Main thread only.
class DesktopPortalFrontend final : public QObject {
    Q_OBJECT

public:
    // One interface as the frontend offers it.
    struct Interface {
        // Where calls go; its owner is empty when no frontend answered.
        DesktopPortalPeer peer;
        // The interface's version; none when the frontend does not offer it
        // (no backend for it, or no frontend at all).
        std::optional<std::uint32_t> version;
    };
    using InterfaceCompletion = std::function<void(const Interface&)>;

    // Reads the frontend owning `serviceName` on `connection`, registering
    // `applicationId` where the frontend has the registry.
    DesktopPortalFrontend(QDBusConnection connection, QString applicationId,
                          QString serviceName = QString(DesktopPortalNames::serviceName),
                          QString backendNamespace = QString(DesktopPortalNames::backendNamespace),
                          QObject* parent = nullptr);
    ~DesktopPortalFrontend() override;
    DesktopPortalFrontend(const DesktopPortalFrontend&) = delete;
    DesktopPortalFrontend& operator=(const DesktopPortalFrontend&) = delete;

    // Reads `interface` (starting the frontend if the bus can) and calls
    // `done` once with what the frontend offers; during this call when the
    // current instance was read already.
    void readInterface(const QString& interface, InterfaceCompletion done);
    // What the last reading of `interface` found, without asking; none
    // before the first reading ended. Kept after the instance left the bus,
    // until the next reading.
    std::optional<Interface> lastReading(const QString& interface) const;
    // The registry's error when it refused this program's app id (the
    // portals then know the program by the id the desktop gave it, if any).
    const std::optional<QString>& registrationError() const { return registrationError_; }
    // Asks every desktop backend on the bus to close the session at
    // `sessionPath`, which a frontend that left the bus opened and never
    // closed: a backend that outlives its frontend (xdg-desktop-portal-kde)
    // keeps such a session at its path and refuses a new one there. Calls
    // `done` once, when every backend answered or gave up (at once for an
    // empty path).
    void closeLeftoverSession(const QString& sessionPath, std::function<void()> done);

Q_SIGNALS:
    // The instance that answered the readings, or a backend, left the bus;
    // the sessions opened with it are gone.
    void instanceLeft();
    // A frontend or a backend took its name on the bus: what the frontend
    // offers may have changed.
    void instanceAppeared();

private:
    enum class Phase { unread, introducing, introduced };

    void introduce();
    void handleRegistryVersion(QDBusPendingCallWatcher* watcher, std::uint64_t generation);
    void handleRegistered(QDBusPendingCallWatcher* watcher, std::uint64_t generation);
    void finishIntroduction();
    void readVersion(const QString& interface);
    void handleVersion(const QString& interface, QDBusPendingCallWatcher* watcher,
                       std::uint64_t generation);
    void settle(const QString& interface, std::optional<std::uint32_t> version);
    void handleOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void handleBackendOwnerChanged(const QString& name, const QString& oldOwner,
                                   const QString& newOwner);
    DesktopPortalPeer peer() const;
    QDBusMessage versionQuery(const QString& interface) const;

    QDBusConnection connection_;
    QString applicationId_;
    QString serviceName_;
    QString backendNamespace_;
    QDBusServiceWatcher ownerWatcher_;
    QDBusServiceWatcher backendWatcher_;
    Phase phase_ = Phase::unread;
    // Counts the instances met, so answers from one that left are dropped.
    std::uint64_t generation_ = 0;
    QString owner_;
    std::optional<QString> registrationError_;
    // The versions the current instance answered.
    std::map<QString, std::optional<std::uint32_t>> versions_;
    // The last answer per interface, kept across instances.
    std::map<QString, Interface> lastReadings_;
    std::map<QString, std::vector<InterfaceCompletion>> waiting_;
};

} // namespace velmora
