#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

namespace dantrel::test {

struct ServedCommandResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray standardOutput;
};

// Runs a program to its end while the main thread's event loop keeps going,
// for a client that asks the test's own process for something (wl-paste
// reading a clipboard the test serves): a blocking wait would never answer
// it.
ServedCommandResult runWhileServing(const QString& program, const QStringList& arguments,
                                    const QProcessEnvironment& environment,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace dantrel::test
