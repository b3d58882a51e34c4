/*
 * Builds a private GNOME desktop under a new folder in /tmp. The constructor runs the steps in a
 * fixed order: it writes the bus's files, starts the bus on them, starts mutter with that bus's
 * environment, then tells the bus which displays mutter opened. The first step that fails puts its
 * reason in failure_ and ends the start. clientEnvironment() serves both the rig and its callers,
 * and what it returns depends on how far the start has come. The runtime folder's path, found in a
 * process's environment, marks it as part of the session.
 */
#include "HeadlessMutter.h"

#include "Support/DesktopRigFiles.h"
#include "Support/EventLoopWait.h"
#include "Support/ProcessGroup.h"
#include "Support/ProcessesWithEnvironment.h"
#include "Support/TestDbusDaemon.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

namespace dantrel::test {
namespace {

namespace fs = std::filesystem;

const QString gnomeBackendBusName = QStringLiteral("org.freedesktop.impl.portal.desktop.gnome");
// A bare name is looked up under XDG_RUNTIME_DIR, which differs for each rig, so rigs running side
// by side can share it.
const QString gnomeSocketName = QStringLiteral("wayland-gnome");
const QString mutterProgram = QStringLiteral("/usr/bin/mutter");
const QString gnomePackagedServices = QStringLiteral("/usr/share/dbus-1/services/");
const QString gnomePackagedPortals = QStringLiteral("/usr/share/xdg-desktop-portal/portals/");
// The packaged services the session's bus may start besides the backend:
// the portal frontend and what it asks for, and the accessibility bus that
// GNOME's toolkits look for.
const QStringList gnomeSessionServices = {
    QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("org.a11y.Bus"),
    QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
    QStringLiteral("org.freedesktop.portal.Documents")};

QString inFolder(const fs::path& folder, const char* name) {
    return QString::fromStdString((folder / name).string());
}

} // namespace

// Looks where the rig itself will look: mutter at its fixed path, not through PATH, and the portal
// pieces through their service files. With only the backend absent the result is "not installed:
// xdg-desktop-portal-gnome".
QString HeadlessMutter::missingPieces() {
    QStringList missing;
    if (!QFileInfo(mutterProgram).isExecutable()) {
        missing << QStringLiteral("mutter");
    }
    if (packagedServiceProgram(QStringLiteral("org.freedesktop.portal.Desktop")).isEmpty()) {
        missing << QStringLiteral("xdg-desktop-portal");
    }
    // The backend counts only with both its service and its gnome.portal file, since
    // writeBusFiles() uses the two.
    if (packagedServiceProgram(gnomeBackendBusName).isEmpty() ||
        !QFileInfo::exists(gnomePackagedPortals + QStringLiteral("gnome.portal"))) {
        missing << QStringLiteral("xdg-desktop-portal-gnome");
    }
    return missing.isEmpty()
               ? QString()
               : QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
}

// A failed start does not throw. What did start is stopped at once, but the folder stays until the
// destructor, so the logs can still be read.
HeadlessMutter::HeadlessMutter() {
    if (!start()) {
        stopAll();
    }
}

// The processes go first, so that none still writes into the folder while it is removed. The error
// code keeps remove_all from throwing for a file it cannot remove, and an empty folder_ removes
// nothing.
HeadlessMutter::~HeadlessMutter() {
    stopAll();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool HeadlessMutter::start() {
    std::string pattern = "/tmp/dantrel-gnome-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        failure_ = QStringLiteral("no folder for the rig");
        return false;
    }
    folder_ = pattern;
    std::error_code error;
    for (const char* name : {"run", "home", "services", "portals"}) {
        fs::create_directories(folder_ / name, error);
    }
    // A runtime folder must be its owner's alone (0700), while create_directories leaves whatever
    // the umask allows.
    fs::permissions(folder_ / "run", fs::perms::owner_all, error);
    // Xwayland's sockets live there; only root makes the folder.
    if (!fs::exists("/tmp/.X11-unix") && ::geteuid() == 0) {
        // The umask cuts the mode of a new folder, so the shared, sticky mode 01777 is set in a
        // second step.
        fs::create_directory("/tmp/.X11-unix", error);
        ::chmod("/tmp/.X11-unix", 01777);
    }
    // Each step needs the one before: the bus its configuration, mutter the bus's address, and the
    // last step both the bus and mutter's display.
    return writeBusFiles() && startBus() && startMutter() && shareDisplaysWithServices();
}

bool HeadlessMutter::writeBusFiles() {
    const QString services = inFolder(folder_, "services");
    for (const QString& name : gnomeSessionServices) {
        const QString file = name + QStringLiteral(".service");
        // A service the machine does not have is left out without an error; only a link that
        // cannot be made ends the start.
        if (QFileInfo::exists(gnomePackagedServices + file) &&
            !QFile::link(gnomePackagedServices + file, services + u'/' + file)) {
            failure_ = QStringLiteral("cannot link the service ") + name;
            return false;
        }
    }
    // The backend as the bus starts it, its log the rig's.
    const QString backendScript = inFolder(folder_, "portal-gnome.sh");
    // exec puts the backend in the shell's place, so the process the bus started is the backend
    // itself. Appending keeps the earlier output if the bus starts it again.
    const QString backend = QStringLiteral("#!/bin/sh\nexec '%1' >> '%2' 2>&1\n")
                                .arg(packagedServiceProgram(gnomeBackendBusName),
                                     inFolder(folder_, "portal-gnome.log"));
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const bool written =
        writeRigFile(backendScript, backend, owner | QFileDevice::ExeOwner) &&
        writeRigFile(services + u'/' + gnomeBackendBusName + QStringLiteral(".service"),
                     QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                         .arg(gnomeBackendBusName, backendScript),
                     owner) &&
        writeRigFile(inFolder(folder_, "portals") + QStringLiteral("/gnome.portal"),
                     rigFileText(gnomePackagedPortals + QStringLiteral("gnome.portal")), owner) &&
        writeRigFile(inFolder(folder_, "bus.conf"),
                     sessionBusConfiguration(inFolder(folder_, "bus"), {services}, true), owner);
    if (!written) {
        failure_ = QStringLiteral("cannot write the bus's files");
    }
    return written;
}

// Starts from the test process's own environment and replaces what names a desktop. It also works
// before the bus and mutter are up: the bus address is then empty and the X11 variables are
// absent.
QProcessEnvironment HeadlessMutter::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform chosen for the test process must not decide which one the client uses.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // libwayland prefers an inherited WAYLAND_SOCKET to WAYLAND_DISPLAY, so a leftover one would
    // lead clients away from mutter.
    environment.remove(QStringLiteral("WAYLAND_SOCKET"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("gnome"));
    environment.insert(QStringLiteral("DESKTOP_SESSION"), QStringLiteral("gnome"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("KDE_FULL_SESSION"));
    environment.remove(QStringLiteral("KDE_SESSION_VERSION"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), inFolder(folder_, "run"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), gnomeSocketName);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    // Without a display of the rig's own, the variables of the desktop running the test must not
    // show through.
    if (xDisplay_.isEmpty()) {
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("XAUTHORITY"));
    } else {
        environment.insert(QStringLiteral("DISPLAY"), xDisplay_);
        environment.insert(QStringLiteral("XAUTHORITY"), xAuthority_);
    }
    return environment;
}

bool HeadlessMutter::startBus() {
    // The bus hands its environment to the programs it starts: the
    // session's variables, the rig's home, and GNOME's backend alone.
    QProcessEnvironment environment = clientEnvironment();
    // busAddress_ is not known yet, so clientEnvironment() has just put an empty address here.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("HOME"), inFolder(folder_, "home"));
    // With these gone, programs fall back to folders under HOME, which is now the rig's.
    for (const char* variable :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    environment.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), inFolder(folder_, "portals"));
    bus_.setProcessEnvironment(environment);
    leadOwnProcessGroup(bus_);
    bus_.setStandardErrorFile(inFolder(folder_, "bus.log"));
    busAddress_ = startDbusDaemon(bus_, inFolder(folder_, "bus.conf"));
    if (busAddress_.isEmpty()) {
        failure_ = QStringLiteral("dbus-daemon did not start: ") +
                   lastLinesOfFile(inFolder(folder_, "bus.log"));
        return false;
    }
    return true;
}

bool HeadlessMutter::startMutter() {
    // mutter shares the bus's environment, its HOME included, and gets the address that is known
    // only now.
    QProcessEnvironment environment = bus_.processEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    // mutter is to make these displays, not join one. WAYLAND_DISPLAY already names the socket it
    // has yet to open.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    mutter_.setProcessEnvironment(environment);
    leadOwnProcessGroup(mutter_);
    const QString log = inFolder(folder_, "mutter.log");
    mutter_.setStandardOutputFile(log);
    // Standard error goes into the same log, so the search for the display line below sees both
    // streams.
    mutter_.setProcessChannelMode(QProcess::MergedChannels);
    mutter_.start(mutterProgram, {QStringLiteral("--wayland"), QStringLiteral("--headless"),
                                  QStringLiteral("--virtual-monitor"), QStringLiteral("1280x720"),
                                  QStringLiteral("--wayland-display"), gnomeSocketName});
    // mutter names its Xwayland display in its log, and gives its clients
    // the authority file it made in the runtime folder.
    static const QRegularExpression displayLine(QStringLiteral("public X11 display (:[0-9]+)"));
    const QString socket = inFolder(folder_, "run") + u'/' + gnomeSocketName;
    const bool up = runEventLoopUntil(
        [&] {
            // Ends the wait early when mutter failed to start or has exited; the check after the
            // loop tells this from success.
            if (mutter_.state() == QProcess::NotRunning) {
                return true;
            }
            const QRegularExpressionMatch match = displayLine.match(rigFileText(log));
            // The file's name begins with a dot, so entryList finds it only with QDir::Hidden. The
            // runtime folder is new for each rig, so no older session's file can match.
            const QStringList authorities =
                QDir(inFolder(folder_, "run"))
                    .entryList({QStringLiteral(".mutter-Xwaylandauth.*")},
                               QDir::Files | QDir::Hidden);
            // The log line, the authority file and the Wayland socket can appear in any order, so
            // all three must be there in the same look. Until then xDisplay_ stays empty.
            if (!match.hasMatch() || authorities.isEmpty() || !QFileInfo::exists(socket)) {
                return false;
            }
            // A log with "public X11 display :1" gives ":1", the form DISPLAY takes.
            xDisplay_ = match.captured(1);
            xAuthority_ = inFolder(folder_, "run") + u'/' + authorities.first();
            return true;
        },
        std::chrono::seconds(20));
    // The wait also ends with true when mutter has stopped, so its state and the display are
    // checked as well as the timeout.
    if (!up || mutter_.state() != QProcess::Running || xDisplay_.isEmpty()) {
        failure_ = QStringLiteral("mutter did not come up with Xwayland:\n") + lastLinesOfFile(log);
        return false;
    }
    return true;
}

// The bus started before mutter, so the environment it hands to services has no DISPLAY or
// XAUTHORITY until this call adds them. It must therefore follow startMutter().
bool HeadlessMutter::shareDisplaysWithServices() {
    // As GNOME's session does once the compositor runs: the portal backend
    // starts only with both displays in the bus's activation environment.
    const QString name =
        QStringLiteral("dantrel-gnome-rig-") + QUuid::createUuid().toString(QUuid::Id128);
    bool shared = false;
    {
        // connectToBus returns an existing connection for a name already in use, so the random
        // part keeps two rigs in one process apart. The block ends this handle before the name is
        // disconnected.
        const QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, name);
        const QProcessEnvironment client = clientEnvironment();
        // Qt can send a map of strings as a D-Bus argument only once its type is registered.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QMap<QString, QString> variables;
        for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY",
                                     "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"}) {
            variables.insert(QString::fromLatin1(variable),
                             client.value(QString::fromLatin1(variable)));
        }
        QDBusMessage update = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
        update.setArguments({QVariant::fromValue(variables)});
        // Waits up to ten seconds; an error reply or a timeout gives another message type and so
        // counts as not shared.
        shared = bus.call(update, QDBus::Block, 10'000).type() == QDBusMessage::ReplyMessage;
    }
    QDBusConnection::disconnectFromBus(name);
    if (!shared) {
        failure_ = QStringLiteral("the bus took no activation environment");
    }
    return shared;
}

// Without a folder the mark would be the bare "XDG_RUNTIME_DIR=run", which belongs to no session
// of this rig, so nothing is searched for.
QList<qint64> HeadlessMutter::sessionProcesses() const {
    return folder_.empty() ? QList<qint64>() : processesWithEnvironment(sessionMark());
}

// For a folder /tmp/dantrel-gnome-abc123 this is "XDG_RUNTIME_DIR=/tmp/dantrel-gnome-abc123/run",
// the same path clientEnvironment() hands out. The two must stay alike, or the session's processes
// are no longer found.
QByteArray HeadlessMutter::sessionMark() const {
    return QByteArrayLiteral("XDG_RUNTIME_DIR=") + inFolder(folder_, "run").toUtf8();
}

// Runs twice after a failed start, from the constructor and again from the destructor, so it has
// to cope with processes that never started or are already gone.
void HeadlessMutter::stopAll() {
    stopProcessGroup(mutter_);
    stopProcessGroup(bus_);
    // What the bus started (the portal's services) and anything else that
    // carries the session's runtime folder.
    if (!folder_.empty()) {
        stopProcessesWithEnvironment(sessionMark());
    }
}

// The backend's log comes into being only when the bus first starts the backend. The bus's own log
// is not here; startBus() puts its end into failure_.
QString HeadlessMutter::diagnostics() const {
    return QStringLiteral("mutter:\n") + lastLinesOfFile(inFolder(folder_, "mutter.log")) +
           QStringLiteral("\nxdg-desktop-portal-gnome:\n") +
           lastLinesOfFile(inFolder(folder_, "portal-gnome.log"));
}

} // namespace dantrel::test
