/*
 * Brings up a private KDE session in a temporary folder, strictly in order: the bus's files, the
 * bus, the accessibility bus if asked for, then KWin. Each step relies on what the one before it
 * left, and the first to fail records its reason in failure_ and ends the chain. The bus address
 * is known after the bus has started and the X display only once KWin is up, so
 * clientEnvironment() gives a complete result only after the whole start. Teardown finds processes
 * in three ways: as connections on the bus, as process groups, and by the runtime folder in their
 * environment.
 */
#include "HeadlessKwin.h"

#include "Support/DesktopRigFiles.h"
#include "Support/EventLoopWait.h"
#include "Support/ProcessGroup.h"
#include "Support/ProcessesWithEnvironment.h"
#include "Support/TestDbusDaemon.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

namespace dantrel::test {
namespace {

namespace fs = std::filesystem;

const QString kwinBusName = QStringLiteral("org.kde.KWin");
const QString frontendBusName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString backendBusName = QStringLiteral("org.freedesktop.impl.portal.desktop.kde");
const QString socketName = QStringLiteral("wayland-kde");
const QString packagedServices = QStringLiteral("/usr/share/dbus-1/services/");
const QString packagedPortals = QStringLiteral("/usr/share/xdg-desktop-portal/portals/");
// The packaged services the session's bus may start besides the backend: the
// portal frontend and what it asks for. Nothing else a machine has installed
// (a notification daemon, KDE's other daemons) starts there.
const QStringList packagedSessionServices = {
    QStringLiteral("org.freedesktop.portal.Desktop"),
    QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
    QStringLiteral("org.freedesktop.portal.Documents")};
const QString dialogFiles = QStringLiteral(DANTREL_PLASMA_DIALOGS_DIR);
const QString qtFolder = QStringLiteral("/usr/lib/x86_64-linux-gnu/qt5");

QString path(const fs::path& folder, const char* name) {
    return QString::fromStdString((folder / name).string());
}

// The value of a NAME=value line among `lines`.
QString variableIn(const QString& lines, QStringView name) {
    // The "=" must follow the name directly: for DISPLAY, "DISPLAY=:1" gives ":1", while
    // "WAYLAND_DISPLAY=wayland-kde" and "DISPLAY_X=1" are passed over.
    for (const QString& line : lines.split(u'\n')) {
        if (line.startsWith(name) && line.mid(name.size()).startsWith(u'=')) {
            return line.mid(name.size() + 1);
        }
    }
    return {};
}

// The logging stand-in for one of the programs that open System Settings:
// it notes the address, then hands over to the real program where System
// Settings is there to open.
QString settingsOpenerStandIn(const QString& name, const QString& log) {
    // "$*" joins the arguments into one line, so each call adds one line to the log that
    // settingsOpenings() splits.
    QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(log);
    if (!QStandardPaths::findExecutable(QStringLiteral("systemsettings")).isEmpty()) {
        script += QStringLiteral("exec /usr/bin/%1 \"$@\"\n").arg(name);
    }
    return script;
}

} // namespace

// Checks all the pieces before it answers, so that one skip message names everything there is to
// install.
QString HeadlessKwin::missingPieces() {
    QStringList missing;
    if (!QFileInfo(QStringLiteral("/usr/bin/kwin_wayland")).isExecutable()) {
        missing << QStringLiteral("kwin_wayland (package kwin-wayland)");
    }
    if (packagedServiceProgram(QStringLiteral("org.freedesktop.portal.Desktop")).isEmpty()) {
        missing << QStringLiteral("xdg-desktop-portal");
    }
    if (packagedServiceProgram(backendBusName).isEmpty() ||
        !QFileInfo::exists(packagedPortals + QStringLiteral("kde.portal"))) {
        missing << QStringLiteral("xdg-desktop-portal-kde");
    }
    if (!QFileInfo::exists(dialogFiles +
                           QStringLiteral("/usr/lib/x86_64-linux-gnu/qt5/qml/org/kde/plasma/"
                                          "workspace/dialogs/qmldir"))) {
        missing << QStringLiteral("plasma-workspace's dialog files (scripts/setup.sh extracts "
                                  "them into third_party/plasma-dialogs)");
    }
    return missing.isEmpty()
               ? QString()
               : QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
}

HeadlessKwin::HeadlessKwin(bool accessibilityBus) : accessibilityBus_(accessibilityBus) {
    // A failed start stops its processes here but keeps the folder, so the logs can still be read
    // until the object goes. The bus is stopped after its peers, because stopBusPeers() has to ask
    // it who they are.
    if (!start()) {
        stopProcessGroup(kwin_);
        stopBusPeers();
        stopProcessGroup(bus_);
        stopSessionProcesses();
    }
}

HeadlessKwin::~HeadlessKwin() {
    for (const QString& name : connectionNames_) {
        QDBusConnection::disconnectFromBus(name);
    }
    // The bus must still be answering here. The search by environment comes last: it needs no bus,
    // and it also reaches session programs that never connected to one.
    stopBusPeers();
    stopProcessGroup(kwin_);
    stopProcessGroup(bus_);
    stopSessionProcesses();
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not let out.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool HeadlessKwin::start() {
    std::string pattern = "/tmp/dantrel-kde-XXXXXX";
    // mkdtemp replaces the X's inside pattern itself. folder_ is set only after it succeeds, so an
    // empty folder_ means that there is no session to look for.
    if (mkdtemp(pattern.data()) == nullptr) {
        failure_ = QStringLiteral("no folder for the rig");
        return false;
    }
    folder_ = pattern;
    std::error_code error;
    for (const char* name : {"run", "home", "bin", "services", "portals"}) {
        fs::create_directories(folder_ / name, error);
    }
    // A runtime folder has to be accessible to its owner alone; programs that check
    // XDG_RUNTIME_DIR complain about or refuse a wider mode.
    fs::permissions(folder_ / "run", fs::perms::owner_all, error);
    // Xwayland's sockets live there; a machine without an X server may lack
    // the folder, which only root makes as X servers expect it.
    if (!fs::exists("/tmp/.X11-unix") && ::geteuid() == 0) {
        // The mode is set in a second step because the umask would cut it down at creation. The
        // sticky bit lets all users add sockets but remove only their own.
        fs::create_directory("/tmp/.X11-unix", error);
        ::chmod("/tmp/.X11-unix", 01777);
    }
    return writeBusFiles() && startBus() && startAccessibilityBus() && startKwin();
}

// Writes everything the bus reads when it starts, so it has to run before startBus().
bool HeadlessKwin::writeBusFiles() {
    const QString settingsLog = path(folder_, "settings-openings.log");
    const QString bin = path(folder_, "bin");
    const QFileDevice::Permissions executable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& opener :
         {QStringLiteral("kde-open5"), QStringLiteral("plasma-open-settings")}) {
        if (!writeRigFile(bin + u'/' + opener, settingsOpenerStandIn(opener, settingsLog),
                          executable)) {
            failure_ = QStringLiteral("cannot write the System Settings stand-ins");
            return false;
        }
    }
    // The backend as the session starts it, with the extracted dialog files
    // and the stand-ins first on its PATH; its log is the rig's.
    const QString backend =
        QStringLiteral("#!/bin/sh\n"
                       "export PATH='%1':\"$PATH\" QT_QPA_PLATFORM=wayland\n"
                       "export QML2_IMPORT_PATH='%2%3/qml' QT_PLUGIN_PATH='%2%3/plugins'\n"
                       "export XDG_DATA_DIRS='%2/usr/share':/usr/share\n"
                       "exec '%4' >> '%5' 2>&1\n")
            .arg(bin, dialogFiles, qtFolder, packagedServiceProgram(backendBusName),
                 path(folder_, "portal-kde.log"));
    // The service file's Exec line runs a program, not shell text, so the variables are set in a
    // script. Its exec replaces the shell, and the process id the bus reports is then the
    // backend's own.
    const QString backendScript = path(folder_, "portal-kde.sh");
    const QString services = path(folder_, "services");
    const QString configuration = sessionBusConfiguration(path(folder_, "bus"), {services}, true);
    QStringList linked = packagedSessionServices;
    if (accessibilityBus_) {
        linked << QStringLiteral("org.a11y.Bus");
    }
    // A service this machine does not have is passed over; only a link that cannot be made is a
    // failure. withholdPortalFrontend() later removes and restores one of these links.
    for (const QString& name : linked) {
        const QString file = name + QStringLiteral(".service");
        if (QFileInfo::exists(packagedServices + file) &&
            !QFile::link(packagedServices + file, services + u'/' + file)) {
            failure_ = QStringLiteral("cannot link the service ") + name;
            return false;
        }
    }
    // The copy of kde.portal stands alone in its folder, which startBus() names in
    // XDG_DESKTOP_PORTAL_DIR, so the frontend finds no other backend's description. The chain
    // stops at the first file that cannot be written.
    const bool written =
        writeRigFile(backendScript, backend, executable) &&
        writeRigFile(services + u'/' + backendBusName + QStringLiteral(".service"),
                     QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                         .arg(backendBusName, backendScript)) &&
        writeRigFile(path(folder_, "portals") + QStringLiteral("/kde.portal"),
                     rigFileText(packagedPortals + QStringLiteral("kde.portal"))) &&
        writeRigFile(path(folder_, "bus.conf"), configuration);
    if (!written) {
        failure_ = QStringLiteral("cannot write the bus's files");
    }
    return written;
}

// Starts from the test program's own environment and replaces or removes what would lead a client
// to the desktop the tests run on.
QProcessEnvironment HeadlessKwin::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // WAYLAND_SOCKET, an inherited descriptor, takes precedence over WAYLAND_DISPLAY in libwayland
    // and would keep a client from KWin's socket.
    environment.remove(QStringLiteral("WAYLAND_SOCKET"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(folder_, "run"));
    // A bare socket name is looked up in XDG_RUNTIME_DIR, so this works only together with the
    // runtime folder set above.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    // Until startKwin() has read the display there is none to give, and an inherited one would
    // send X clients to another server.
    if (xDisplay_.isEmpty()) {
        environment.remove(QStringLiteral("DISPLAY"));
    } else {
        environment.insert(QStringLiteral("DISPLAY"), xDisplay_);
    }
    environment.remove(QStringLiteral("XAUTHORITY"));
    return environment;
}

bool HeadlessKwin::startBus() {
    // The bus hands its environment to the programs it starts: the
    // session's variables, the rig's home, and KDE's backend alone.
    QProcessEnvironment environment = clientEnvironment();
    // The daemon's address is not known before it runs; startKwin() adds it to this same
    // environment later.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("HOME"), path(folder_, "home"));
    // These variables take precedence over HOME, so leaving them would bring the tester's own
    // settings and caches into the session.
    for (const char* variable :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    environment.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), path(folder_, "portals"));
    bus_.setProcessEnvironment(environment);
    leadOwnProcessGroup(bus_);
    bus_.setStandardErrorFile(path(folder_, "bus.log"));
    // The address also tells whether the start worked: an empty one means the daemon did not come
    // up, and its log supplies the reason.
    busAddress_ = startDbusDaemon(bus_, path(folder_, "bus.conf"));
    if (busAddress_.isEmpty()) {
        failure_ = QStringLiteral("dbus-daemon did not start: ") +
                   lastLinesOfFile(path(folder_, "bus.log"));
        return false;
    }
    return true;
}

bool HeadlessKwin::startAccessibilityBus() {
    // Not asking for the accessibility bus counts as success, so that start() goes on to KWin.
    if (!accessibilityBus_) {
        return true;
    }
    // Started with the session, as Plasma's start-up does: toolkits look for
    // it when they start and never start it themselves.
    const QDBusMessage reply =
        connect().call(QDBusMessage::createMethodCall(
                           QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                       QDBus::Block, 10'000);
    // The address in the reply is not used. The call itself makes the session bus activate the
    // service, and a proper reply within ten seconds shows that it runs.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        failure_ = QStringLiteral("the accessibility bus did not start: ") + reply.errorMessage();
        return false;
    }
    return true;
}

bool HeadlessKwin::startKwin() {
    const QString program = path(folder_, "bin") + QStringLiteral("/kwin_wayland");
    std::error_code error;
    fs::copy_file("/usr/bin/kwin_wayland", program.toStdString(), error);
    if (error) {
        failure_ =
            QStringLiteral("cannot copy kwin_wayland: ") + QString::fromStdString(error.message());
        return false;
    }
    // Taking over the bus's environment gives KWin the same home and runtime folder as the
    // programs the bus starts.
    QProcessEnvironment environment = bus_.processEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // Q selects KWin's QPainter compositing, which draws in software and needs no graphics card.
    environment.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("Q"));
    // Both name displays that KWin is itself about to provide, so nothing answers there yet.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DISPLAY"));
    kwin_.setProcessEnvironment(environment);
    leadOwnProcessGroup(kwin_);
    kwin_.setStandardOutputFile(path(folder_, "kwin.log"));
    kwin_.setProcessChannelMode(QProcess::MergedChannels);
    // KWin starts the session's program once Xwayland is up: it notes the
    // variables a client gets.
    const QString variables = path(folder_, "session.env");
    // The variables go to a .part file that is then renamed. The rename happens in one step, so
    // once session.env exists it is complete and can be read.
    kwin_.start(program, {QStringLiteral("--virtual"), QStringLiteral("--xwayland"),
                          QStringLiteral("--no-lockscreen"), QStringLiteral("--socket"), socketName,
                          QStringLiteral("--width"), QStringLiteral("1280"),
                          QStringLiteral("--height"), QStringLiteral("720"),
                          QStringLiteral("sh -c 'env > %1.part && mv %1.part %1'").arg(variables)});
    // One connection serves the whole wait. Calling connect() at each check would open another one
    // every time.
    const QDBusConnection control = connect();
    const bool up = runEventLoopUntil(
        [&] {
            // The wait also ends when KWin exits, so an early crash does not cost the full twenty
            // seconds. That is why the state is checked again below: a true result alone may mean
            // that KWin is gone.
            return kwin_.state() == QProcess::NotRunning ||
                   (QFileInfo::exists(variables) &&
                    control.interface()->isServiceRegistered(kwinBusName).value());
        },
        std::chrono::seconds(20));
    if (!up || kwin_.state() != QProcess::Running) {
        failure_ = QStringLiteral("kwin_wayland did not come up:\n") +
                   lastLinesOfFile(path(folder_, "kwin.log"));
        return false;
    }
    // From here on clientEnvironment() hands out Xwayland's display.
    xDisplay_ = variableIn(rigFileText(variables), u"DISPLAY");
    if (xDisplay_.isEmpty()) {
        failure_ = QStringLiteral("kwin_wayland started no Xwayland:\n") +
                   lastLinesOfFile(path(folder_, "kwin.log"));
        return false;
    }
    return true;
}

QDBusConnection HeadlessKwin::connect() const {
    // Qt keeps connections by name for the whole program, and connecting under a name in use
    // returns the existing connection. A fresh UUID keeps callers and rigs apart. The list of
    // names is mutable so that const methods can connect too.
    const QString name =
        QStringLiteral("dantrel-kde-rig-") + QUuid::createUuid().toString(QUuid::Id128);
    connectionNames_.push_back(name);
    return QDBusConnection::connectToBus(busAddress_, name);
}

QList<qint64> HeadlessKwin::busPeerProcesses() const {
    QList<qint64> processes;
    // Without a running bus there is nobody to ask, so the answer is an empty list.
    if (busAddress_.isEmpty() || bus_.state() != QProcess::Running) {
        return processes;
    }
    const QDBusConnection control = connect();
    QDBusConnectionInterface* const bus = control.interface();
    const QDBusReply<QStringList> names = bus->registeredServiceNames();
    for (const QString& name : names.value()) {
        // Each connection has one unique name such as ":1.4", while names such as org.kde.KWin are
        // extra ones for the same connections. Going by unique names also finds programs that own
        // no other name.
        if (!name.startsWith(u':')) {
            continue;
        }
        const QDBusReply<uint> pid = bus->servicePid(name);
        // The test program is itself connected and must stay out, since stopBusPeers() kills what
        // this returns. A connection that closed in the meantime gives no valid id, and a process
        // with several connections is listed once.
        if (pid.isValid() && pid.value() != static_cast<uint>(getpid()) &&
            !processes.contains(pid.value())) {
            processes.append(pid.value());
        }
    }
    return processes;
}

bool HeadlessKwin::stopPortalFrontend() const {
    const QDBusConnection control = connect();
    QDBusConnectionInterface* const bus = control.interface();
    const QDBusReply<uint> frontend = bus->servicePid(frontendBusName);
    // When no frontend is running its name has no process id, and the method returns false without
    // waiting.
    if (!frontend.isValid() || ::kill(static_cast<pid_t>(frontend.value()), SIGTERM) != 0) {
        return false;
    }
    // Sending the signal is not enough: until the name has left the bus, a call could still reach
    // the old frontend.
    return runEventLoopUntil([&] { return !bus->isServiceRegistered(frontendBusName).value(); },
                             std::chrono::seconds(5));
}

bool HeadlessKwin::withholdPortalFrontend(bool withheld) const {
    const QString file = frontendBusName + QStringLiteral(".service");
    const QString offered = path(folder_, "services") + u'/' + file;
    // Only the link in the rig's folder changes, never the packaged file. Asking twice for the
    // same state returns false: the second removal finds no link, and the second link finds its
    // name taken.
    const bool changed =
        withheld ? QFile::remove(offered) : QFile::link(packagedServices + file, offered);
    if (!changed) {
        return false;
    }
    // Makes the daemon read its service files again at once. A frontend that already runs is left
    // alone; stopPortalFrontend() ends it.
    const QDBusConnection control = connect();
    const QDBusMessage reload = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig"));
    return control.call(reload).type() == QDBusMessage::ReplyMessage;
}

void HeadlessKwin::stopBusPeers() {
    // The list is taken once, while the bus can still name its peers, and serves all the steps
    // below. KWin is left out of each of them because its process group is stopped separately.
    const QList<qint64> peers = busPeerProcesses();
    for (const qint64 peer : peers) {
        if (peer != kwin_.processId()) {
            ::kill(static_cast<pid_t>(peer), SIGTERM);
        }
    }
    // Signal 0 delivers nothing and only tests whether the process can still be signalled. With no
    // peers the condition holds at once.
    runEventLoopUntil(
        [&] {
            return std::ranges::all_of(peers, [this](qint64 peer) {
                return peer == kwin_.processId() || ::kill(static_cast<pid_t>(peer), 0) != 0;
            });
        },
        std::chrono::seconds(5));
    // Whatever outlasted the five seconds is killed outright; for a process that has already gone
    // the call merely fails.
    for (const qint64 peer : peers) {
        if (peer != kwin_.processId()) {
            ::kill(static_cast<pid_t>(peer), SIGKILL);
        }
    }
}

QList<qint64> HeadlessKwin::sessionProcesses() const {
    // Without a folder the mark would name no session of this rig, so nothing is searched for.
    return folder_.empty() ? QList<qint64>() : processesWithEnvironment(sessionMark());
}

QByteArray HeadlessKwin::sessionMark() const {
    // Has to match the value clientEnvironment() sets. A folder /tmp/dantrel-kde-Ab12Cd gives
    // "XDG_RUNTIME_DIR=/tmp/dantrel-kde-Ab12Cd/run", and the random ending keeps rigs that run
    // side by side apart.
    return QByteArrayLiteral("XDG_RUNTIME_DIR=") + path(folder_, "run").toUtf8();
}

void HeadlessKwin::stopSessionProcesses() {
    if (!folder_.empty()) {
        stopProcessesWithEnvironment(sessionMark());
    }
}

QString HeadlessKwin::kwinLog() const {
    return rigFileText(path(folder_, "kwin.log"));
}

QStringList HeadlessKwin::settingsOpenings() const {
    // Skipping empty parts drops the piece after the last newline: "a\nb\n" gives two entries, not
    // three.
    return rigFileText(path(folder_, "settings-openings.log")).split(u'\n', Qt::SkipEmptyParts);
}

QString HeadlessKwin::diagnostics() const {
    // The backend's script writes the second log, so it has content only once the bus has started
    // the backend.
    return QStringLiteral("KWin:\n") + lastLinesOfFile(path(folder_, "kwin.log")) +
           QStringLiteral("\nxdg-desktop-portal-kde:\n") +
           lastLinesOfFile(path(folder_, "portal-kde.log"));
}

} // namespace dantrel::test
