/*
 * Starts a dbus-daemon with a configuration written to a temporary folder, then has it start the
 * accessibility bus launcher by name. The constructor stops at the first step that goes wrong and
 * leaves the reason in failure_, so each step can count on those before it. The destructor works
 * backwards through launcher, connection and daemon, and skips what was never reached.
 */
#include "PrivateAccessibilityBus.h"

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

namespace dantrel::test {

namespace {

const QString launcherProgram = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString accessibilityBusName = QStringLiteral("org.a11y.Bus");

// Compares bytes, not characters: "é" is one character but two bytes in UTF-8. An existing file is
// replaced.
bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

bool PrivateAccessibilityBus::isInstalled() {
    return QFileInfo(launcherProgram).isExecutable();
}

PrivateAccessibilityBus::PrivateAccessibilityBus() {
    const QString services = folder_.filePath(QStringLiteral("services"));
    if (!folder_.isValid() || !QDir().mkpath(services)) {
        fail(QStringLiteral("no temporary folder"));
        return;
    }
    const QString configuration =
        sessionBusConfiguration(folder_.filePath(QStringLiteral("bus")), {services});
    // Tells the daemon which program provides the name. It must be the name that startService()
    // asks for below.
    const QString service = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                                .arg(accessibilityBusName, launcherProgram);
    if (!writeFile(folder_.filePath(QStringLiteral("bus.conf")), configuration) ||
        !writeFile(services + QStringLiteral("/org.a11y.Bus.service"), service)) {
        fail(QStringLiteral("cannot write the bus configuration"));
        return;
    }
    // The launcher puts the accessibility bus's socket in the runtime
    // folder: one of the bus's own, so that tests running side by side do
    // not share it.
    const QString runtime = folder_.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        fail(QStringLiteral("cannot create the runtime folder"));
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Programs the daemon starts inherit its environment, and the address of the user's own
    // session must not reach them through it.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    daemon_.setProcessEnvironment(environment);
    address_ = startDbusDaemon(daemon_, folder_.filePath(QStringLiteral("bus.conf")));
    if (address_.isEmpty()) {
        fail(QStringLiteral("dbus-daemon did not start: ") +
             QString::fromUtf8(daemon_.readAllStandardError()));
        return;
    }
    // Qt keeps connections in a table by name for the whole process, so a unique name keeps two
    // buses in one program apart. It is set only once the daemon runs, and the destructor takes an
    // empty name to mean that there is no connection to close.
    connectionName_ =
        QStringLiteral("dantrel-accessibility-test-") + QUuid::createUuid().toString(QUuid::Id128);
    const QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
    if (!bus.isConnected()) {
        fail(QStringLiteral("cannot connect to the private session bus"));
        return;
    }
    // A desktop session starts the launcher at login; toolkits only look
    // for it, they never start it.
    const QDBusReply<void> started = bus.interface()->startService(accessibilityBusName);
    if (!started.isValid()) {
        fail(QStringLiteral("the accessibility bus launcher did not start: ") +
             started.error().message());
    }
}

PrivateAccessibilityBus::~PrivateAccessibilityBus() {
    if (!connectionName_.isEmpty()) {
        // Must come first: finding the launcher takes both the connection and a running daemon.
        stopLauncher();
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished(5'000);
    }
}

QDBusConnection PrivateAccessibilityBus::connection() const {
    // Looks the connection up by name. If setup failed before there was one, the result is a
    // connection that is not connected.
    return QDBusConnection(connectionName_);
}

// Keeps the first reason given.
void PrivateAccessibilityBus::fail(const QString& why) {
    if (failure_.isEmpty()) {
        failure_ = why;
    }
}

// The launcher ends the accessibility bus and the registry it started when
// it ends itself.
void PrivateAccessibilityBus::stopLauncher() const {
    QDBusConnectionInterface* bus = connection().interface();
    // The interface is null without a connection, and a launcher that has already left the bus
    // needs no signal.
    if (bus == nullptr || !bus->isServiceRegistered(accessibilityBusName).value()) {
        return;
    }
    // The daemon started the launcher, so there is no QProcess for it here, and the bus is asked
    // for its process ID.
    const QDBusReply<uint> pid = bus->servicePid(accessibilityBusName);
    if (pid.isValid() && ::kill(static_cast<pid_t>(pid.value()), SIGTERM) == 0) {
        // The name leaves the bus when the launcher's connection closes, so its absence shows that
        // the launcher has gone. Waiting for that keeps the daemon alive until then.
        runEventLoopUntil(
            [bus] { return !bus->isServiceRegistered(accessibilityBusName).value(); });
    }
}

} // namespace dantrel::test
