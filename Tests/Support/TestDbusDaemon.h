#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace dantrel::test {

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
