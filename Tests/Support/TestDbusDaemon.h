#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace dantrel::test {

// The configuration of a session bus of a test's own: listening on
// `socketPath`, activating the services of `serviceFolders` (the first wins),
// open to every peer; `keepUmask` leaves the services it starts the umask
// it was started with.
inline QString sessionBusConfiguration(const QString& socketPath, const QStringList& serviceFolders,
                                       bool keepUmask = false) {
    QString folders;
    for (const QString& folder : serviceFolders) {
        folders += QStringLiteral("  <servicedir>%1</servicedir>\n").arg(folder);
    }
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "%1"
               "  <listen>unix:path=%2</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "%3"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n")
        .arg(keepUmask ? QStringLiteral("  <keep_umask/>\n") : QString(), socketPath, folders);
}

// Starts `daemon` as a dbus-daemon of a test's own with `configFile` (its
// environment and channels set by the caller) and returns the address it
// printed once it listens; empty when it did not come up within ten seconds.
//
// Kept in this header alone, like the other helpers the support library
// builds without.
inline QString startDbusDaemon(QProcess& daemon, const QString& configFile) {
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + configFile, QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    QByteArray printed;
    while (!printed.contains('\n') && daemon.waitForReadyRead(10'000)) {
        printed += daemon.readAllStandardOutput();
    }
    return QString::fromUtf8(printed).trimmed();
}

} // namespace dantrel::test
