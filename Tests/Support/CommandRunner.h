#pragma once

#include <QString>
#include <QStringList>

namespace dantrel::test {

struct CommandResult {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Runs a program to completion (never through a shell) and returns what it
// printed. A program that cannot start or runs past the timeout (the one for
// an idle machine, stretched with the load: loadScaled) fails the calling
// test with a clear message.
CommandResult runCommand(const QString& program, const QStringList& arguments,
                         int timeoutMilliseconds = 30'000);

} // namespace dantrel::test
