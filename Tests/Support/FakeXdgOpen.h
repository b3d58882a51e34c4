#pragma once

#include "ScopedEnvironmentVariable.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace dantrel::test {

// An xdg-open of the test's own, first on PATH for its scope, as on a
// desktop where xdg-open finds no browser (a non-zero status) or hands the
// address on (status 0). It writes each address it is given to a file, one
// a line. Kept in this header alone so tests of any module can use it.
class FakeXdgOpen {
public:
    explicit FakeXdgOpen(int exitStatus)
        : folder_(QString::fromStdString((TestEnvironment::root() / "xdg-open-XXXXXX").string()))
        , path_("PATH", writeScript(folder_.path(), exitStatus) + ":" + qgetenv("PATH")) {}

    // The addresses xdg-open was started with, in order.
    QStringList addresses() const {
        QFile log(folder_.filePath(QStringLiteral("opened.txt")));
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    // The folder to put first on PATH.
    static QByteArray writeScript(const QString& folder, int exitStatus) {
        const QString script = folder + QStringLiteral("/xdg-open");
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1/opened.txt'\n"
                                      "exit %2\n")
                           .arg(folder)
                           .arg(exitStatus)
                           .toUtf8());
        }
        file.close();
        ::chmod(QFile::encodeName(script).constData(), 0755);
        return QFile::encodeName(folder);
    }

    QTemporaryDir folder_;
    ScopedEnvironmentVariable path_;
};

} // namespace dantrel::test
