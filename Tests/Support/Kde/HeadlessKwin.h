#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace dantrel::test {

// KDE Plasma 5.27's own desktop pieces, headless, for one test: a session
// bus of its own (activating only the portal's services, never what else the
// machine has installed, such as a notification daemon), the real
// `kwin_wayland --virtual --xwayland` on it (a copy of the binary, which
// drops the file capability a user cannot start it with), and the real
// xdg-desktop-portal frontend and xdg-desktop-portal-kde started by the bus
// when first called, the frontend reading only KDE's backend. The backend
// draws its dialogs with plasma-workspace's files that scripts/setup.sh
// extracts, and finds a logging `kde-open5` and `plasma-open-settings` first
// on its PATH: each call is counted before System Settings (where installed)
// opens. Everything lives in a folder of its own under /tmp, with a home of
// its own for KWin's shortcut store; every process of the session (all that
// carry its runtime folder, whoever started them) is stopped by its id, and
// the folder removed, when the object goes.
class HeadlessKwin {
public:
    // What is missing to run it, empty when nothing is; the KDE tests skip
    // with it.
    static QString missingPieces();

    // accessibilityBus: the session starts the desktop's accessibility bus
    // (at-spi2-core's launcher) before KWin, as Plasma's start-up does, for
    // programs whose accessibility is on.
    explicit HeadlessKwin(bool accessibilityBus = false);
    ~HeadlessKwin();
    HeadlessKwin(const HeadlessKwin&) = delete;
    HeadlessKwin& operator=(const HeadlessKwin&) = delete;

    bool isRunning() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }

    // What a program of the desktop session is started with: the bus,
    // KWin's Wayland socket and Xwayland display, the session's variables.
    QProcessEnvironment clientEnvironment() const;
    // A connection of its own to the session bus, closed with the rig.
    QDBusConnection connect() const;
    // The programs that own a name on the session bus, by process id.
    QList<qint64> busPeerProcesses() const;
    // Ends the portal frontend (xdg-desktop-portal) as a crash or an upgrade
    // does, and waits until its name left the bus; xdg-desktop-portal-kde
    // stays. The bus starts a new frontend at the next call to it.
    bool stopPortalFrontend() const;
    // Keeps the bus from starting the portal frontend, as on a desktop whose
    // portal comes after the programs it serves, or lets it start again.
    bool withholdPortalFrontend(bool withheld) const;
    // Every process still running that the session started, by process id:
    // those whose environment holds sessionMark().
    QList<qint64> sessionProcesses() const;
    // The variable every program of the session inherits: its runtime folder.
    QByteArray sessionMark() const;

    // What KWin wrote so far (its scripts print there too).
    QString kwinLog() const;
    // The addresses System Settings was asked to open, oldest first.
    QStringList settingsOpenings() const;
    // The log of the last lines of KWin and the portal, for failures.
    QString diagnostics() const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    bool start();
    bool writeBusFiles();
    bool startBus();
    bool startAccessibilityBus();
    bool startKwin();
    void stopBusPeers();
    void stopSessionProcesses();

    const bool accessibilityBus_;
    std::filesystem::path folder_;
    QProcess bus_;
    QProcess kwin_;
    QString busAddress_;
    QString xDisplay_;
    QString failure_;
    mutable QStringList connectionNames_;
};

} // namespace dantrel::test
