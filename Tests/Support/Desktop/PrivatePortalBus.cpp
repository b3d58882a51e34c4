/*
 * Builds a private D-Bus session in a temporary folder and runs a dbus-daemon on it. The
 * constructor first writes the files the daemon and the portal frontend read, then starts the
 * daemon with an environment that points at them; the first step that fails leaves its reason in
 * failure_ and ends the construction. connect() hands out named connections and notes their names,
 * so that the destructor can close them before it stops the daemon. stopFrontend() uses such a
 * connection to find and kill the frontend's process.
 */
#include "PrivatePortalBus.h"

#include "Support/EventLoopWait.h"
#include "Support/TestDbusDaemon.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QUuid>

#include <sys/types.h>

#include <csignal>

namespace velmora::test {

namespace {

const QString frontendServiceName = QStringLiteral("org.freedesktop.portal.Desktop");

// The frontend's service file as the package installed it.
QString packagedFrontendServiceFile() {
    // The folders are searched in order and the first match wins, with the XDG standard's default
    // list when the variable is unset or empty. The result is empty when no folder has the file.
    QString dataFolders = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataFolders.isEmpty()) {
        dataFolders = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& folder : dataFolders.split(u':', Qt::SkipEmptyParts)) {
        const QString path = folder + QStringLiteral("/dbus-1/services/") + frontendServiceName +
                             QStringLiteral(".service");
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return {};
}

// The packaged service file's name and program; its systemd unit is left
// out, the bus starting the program itself.
QString frontendServiceFor(const QString& packaged, QString& program) {
    // Returns an empty string when the file cannot be opened, which the caller treats like a
    // missing file.
    QFile file(packaged);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QString service = QStringLiteral("[D-BUS Service]\n");
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u"Name=")) {
            service += line + u'\n';
        } else if (line.startsWith(u"Exec=")) {
            service += line + u'\n';
            // Skips the five characters of "Exec=" and keeps the text up to the first space:
            // "Exec=/opt/portal -v" gives "/opt/portal".
            program = line.mid(5).section(u' ', 0, 0);
        }
    }
    return service;
}

// A short write counts as a failure too, since the bytes written are compared with the size of the
// UTF-8 text.
bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

// Nothing is thrown: the caller has to look at failure() before using the bus.
PrivatePortalBus::PrivatePortalBus(QString desktopName, Backend backend, Frontend frontend)
    : desktopName_(std::move(desktopName)) {
    if (!folder_.isValid()) {
        fail(QStringLiteral("no temporary folder"));
        return;
    }
    if (!writeConfiguration(backend, frontend)) {
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // What the frontend reads to pick its backends; the bus hands its own
    // environment, and its own address, to the programs it starts.
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktopName_);
    environment.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), folderPath("portals"));
    // Keeps the address of the surrounding session out of what the daemon inherits.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    daemon_.setProcessEnvironment(environment);
    // With standard error kept apart, the failure text below holds only what the daemon wrote
    // there.
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    address_ = dantrel::test::startDbusDaemon(daemon_, folderPath("bus.conf"));
    if (address_.isEmpty()) {
        fail(QStringLiteral("dbus-daemon did not start: ") +
             QString::fromUtf8(daemon_.readAllStandardError()));
    }
}

// Named connections live in Qt's own registry until disconnected by name, so they are closed here,
// while the daemon still runs. The daemon then gets up to five seconds to end. folder_ is declared
// before daemon_ and so is destroyed after it, which keeps the files in place until the process is
// gone.
PrivatePortalBus::~PrivatePortalBus() {
    for (const QString& name : connectionNames_) {
        QDBusConnection::disconnectFromBus(name);
    }
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished(5'000);
    }
}

QString PrivatePortalBus::folderPath(const QString& name) const {
    return folder_.filePath(name);
}

void PrivatePortalBus::fail(const QString& why) {
    // Keeps the first reason, as later failures may only follow from it.
    if (failure_.isEmpty()) {
        failure_ = why;
    }
}

// Has to finish before the daemon starts, which is given the path of bus.conf. Each failed step
// records its reason and returns false.
bool PrivatePortalBus::writeConfiguration(Backend backend, Frontend frontend) {
    const QString services = folderPath("services");
    const QString portals = folderPath("portals");
    if (!QDir().mkpath(services) || !QDir().mkpath(portals)) {
        fail(QStringLiteral("cannot create the bus folders"));
        return false;
    }
    const QString configuration =
        dantrel::test::sessionBusConfiguration(folderPath("bus"), {services});
    if (!writeFile(folderPath("bus.conf"), configuration)) {
        fail(QStringLiteral("cannot write the bus configuration"));
        return false;
    }
    if (frontend == Frontend::activatable) {
        const QString packaged = packagedFrontendServiceFile();
        QString program;
        const QString service =
            packaged.isEmpty() ? QString() : frontendServiceFor(packaged, program);
        // One check covers a missing file, an unreadable one and one without an Exec line, since
        // an empty program is not executable either.
        if (service.isEmpty() || !QFileInfo(program).isExecutable()) {
            fail(QStringLiteral("no xdg-desktop-portal service file or program (scripts/setup.sh "
                                "installs the package)"));
            return false;
        }
        if (!writeFile(services + u'/' + frontendServiceName + QStringLiteral(".service"),
                       service)) {
            fail(QStringLiteral("cannot write the frontend's service file"));
            return false;
        }
    }
    // With Backend::none the portals folder stays empty.
    if (backend != Backend::none) {
        const QString interface =
            backend == Backend::remoteDesktop
                ? QStringLiteral("org.freedesktop.impl.portal.RemoteDesktop")
                : QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts");
        // The markers are filled by number, not by position: %1 is the bus name, %2 the desktop
        // name and %3 the interface, though %3 stands before %2 in the text. UseIn has to match
        // XDG_CURRENT_DESKTOP, and both come from desktopName_.
        const QString portal = QStringLiteral("[portal]\n"
                                              "DBusName=%1\n"
                                              "Interfaces=%3\n"
                                              "UseIn=%2\n")
                                   .arg(backendBusName(), desktopName_, interface);
        if (!writeFile(portals + u'/' + desktopName_ + QStringLiteral(".portal"), portal)) {
            fail(QStringLiteral("cannot write the portal file"));
            return false;
        }
    }
    return true;
}

// The portal file names this same bus name, so a backend has to register exactly it to be found.
// For the desktop "Demo" it is "org.freedesktop.impl.portal.desktop.Demo".
QString PrivatePortalBus::backendBusName() const {
    return QStringLiteral("org.freedesktop.impl.portal.desktop.") + desktopName_;
}

QDBusConnection PrivatePortalBus::connect() const {
    // connectToBus() returns the existing connection when a name is reused, so a fresh UUID is
    // what makes each one a separate peer.
    const QString name =
        QStringLiteral("dantrel-portal-test-") + QUuid::createUuid().toString(QUuid::Id128);
    connectionNames_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
}

// Each call opens one more connection, which stays open until the destructor runs.
bool PrivatePortalBus::stopFrontend() const {
    const QDBusConnection control = connect();
    QDBusConnectionInterface* bus = control.interface();
    if (bus == nullptr || !bus->isServiceRegistered(frontendServiceName).value()) {
        return false;
    }
    const QDBusReply<uint> pid = bus->servicePid(frontendServiceName);
    // SIGKILL cannot be caught, so the frontend gets no chance to close its sessions or give up
    // its name itself.
    if (!pid.isValid() || ::kill(static_cast<pid_t>(pid.value()), SIGKILL) != 0) {
        return false;
    }
    // The kill returns before the bus has noticed the lost connection. Asking whether the name has
    // an owner does not start the service, so the poll cannot bring the frontend back.
    return dantrel::test::runEventLoopUntil(
        [bus] { return !bus->isServiceRegistered(frontendServiceName).value(); });
}

} // namespace velmora::test
