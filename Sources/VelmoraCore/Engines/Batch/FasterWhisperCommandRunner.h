#pragma once

#include "VelmoraCore/Engines/Batch/FasterWhisperCommandOutput.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <stop_token>

namespace velmora {

// Runs the child processes of the batch runtime.
class FasterWhisperCommandRunner {
public:
    // Starts `executable` (a path; made absolute, never looked up in PATH)
    // with `arguments` and exactly `environment` (nothing inherited, added
    // or removed), standard input from /dev/null, in a process group of its
    // own, and waits off the calling thread until it has ended and both of
    // its streams are read, without any time limit or size bound. A non-zero
    // status is returned, not thrown.
    //
    // Throws CancellationError when stopToken was stopped before the start
    // (nothing is started) or while the child ran (its group got SIGTERM,
    // its end was awaited and its output dropped), and PlatformError when
    // the program cannot be started.
    static QCoro::Task<FasterWhisperCommandOutput> run(std::filesystem::path executable,
                                                       QStringList arguments,
                                                       QMap<QString, QString> environment,
                                                       std::stop_token stopToken);
};

} // namespace velmora
