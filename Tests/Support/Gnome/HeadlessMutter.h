#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace dantrel::test {

// GNOME 43's own desktop pieces, headless, for one test: a session bus of
// its own (activating only the portal's services, never what else the
// machine has installed), the real `mutter --wayland --headless` with its
// Xwayland on it, and the real xdg-desktop-portal frontend and
// xdg-desktop-portal-gnome started by the bus when first called, the
// frontend reading only GNOME's backend. GNOME Shell does not run: there is
// no tray, nothing binds a custom shortcut, and the remote-desktop dialog
// is never answered. Everything lives in a folder of its own under /tmp;
// every process of the session (all that carry its runtime folder) is
// stopped by its id, and the folder removed, when the object goes.
class HeadlessMutter {
public:
    // What is missing to run it, empty when nothing is; the GNOME tests
    // skip with it.
    static QString missingPieces();

    HeadlessMutter();
    ~HeadlessMutter();
    HeadlessMutter(const HeadlessMutter&) = delete;
    HeadlessMutter& operator=(const HeadlessMutter&) = delete;

    bool isRunning() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }

    // What a program of the desktop session is started with: the bus,
    // mutter's Wayland socket and Xwayland display with its authority, the
    // session's variables.
    QProcessEnvironment clientEnvironment() const;
    // The session bus's address.
    const QString& busAddress() const { return busAddress_; }
    // Every process still running that the session started, by process id:
    // those whose environment holds sessionMark().
    QList<qint64> sessionProcesses() const;
    // The variable every program of the session inherits: its runtime folder.
    QByteArray sessionMark() const;

    // The last lines of mutter's and the portal backend's logs, for failures.
    QString diagnostics() const;

private:
    bool start();
    bool writeBusFiles();
    bool startBus();
    bool startMutter();
    bool shareDisplaysWithServices();
    void stopAll();

    std::filesystem::path folder_;
    QProcess bus_;
    QProcess mutter_;
    QString busAddress_;
    QString xDisplay_;
    QString xAuthority_;
    QString failure_;
};

} // namespace dantrel::test
