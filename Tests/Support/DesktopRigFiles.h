#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace dantrel::test {

// The files a desktop rig of the tests writes and reads: its scripts, its
// bus's configuration, the logs of the desktop's programs, and the packaged
// D-Bus services it starts.

inline QString rigFileText(const QString& file) {
    QFile input(file);
    return input.open(QIODevice::ReadOnly) ? QString::fromUtf8(input.readAll()) : QString();
}

inline bool writeRigFile(const QString& file, const QString& text,
                         QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                                QFileDevice::WriteOwner) {
    QFile output(file);
    return output.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           output.write(text.toUtf8()) == text.toUtf8().size() &&
           output.setPermissions(permissions);
}

// The last `count` lines of a log, for a failure message.
inline QString lastLinesOfFile(const QString& file, qsizetype count = 8) {
    const QStringList lines = rigFileText(file).trimmed().split(u'\n');
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join(u'\n');
}

// The program the packaged D-Bus service file of `busName` starts; empty
// when none is installed.
inline QString packagedServiceProgram(const QString& busName) {
    for (const QString& line : rigFileText(QStringLiteral("/usr/share/dbus-1/services/") + busName +
                                           QStringLiteral(".service"))
                                   .split(u'\n')) {
        if (line.startsWith(u"Exec=")) {
            return line.mid(5).section(u' ', 0, 0);
        }
    }
    return {};
}

} // namespace dantrel::test
