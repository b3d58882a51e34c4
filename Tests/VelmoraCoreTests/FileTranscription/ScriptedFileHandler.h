#pragma once

#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QCoreApplication>
#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velmora::test {

// A watch-folder transcription handler that does what the test scripts for
// each call in turn: succeed, fail, end as cancelled, or wait until the test
// releases it (or, unless told to ignore it, until a stop is requested,
// which ends it as cancelled).
class ScriptedFileHandler final {
public:
    enum class Outcome { succeed, fail, cancel, block, blockIgnoringStop };

    static inline const QString failureText = QStringLiteral("The file is damaged");

    // One outcome per call, in order; `otherwise` once the script is used up.
    QList<Outcome> script;
    Outcome otherwise = Outcome::succeed;

    // The file of every call, in order.
    QList<std::filesystem::path> calls;
    // Calls still running, the most ever running at once, and the calls that
    // saw their stop requested.
    int running = 0;
    int mostRunning = 0;
    int stopsSeen = 0;

    WatchFolderManager::FileHandler handler() {
        return [this](std::filesystem::path file, std::stop_token stopToken) {
            return run(std::move(file), std::move(stopToken));
        };
    }

    // Lets every waiting call succeed.
    void release() {
        for (const std::shared_ptr<QPromise<void>>& gate : std::exchange(gates_, {})) {
            open(*gate);
        }
    }

    QStringList calledNames() const {
        QStringList names;
        for (const std::filesystem::path& file : calls) {
            names.append(QString::fromStdString(file.filename().string()));
        }
        return names;
    }

private:
    static void open(QPromise<void>& gate) {
        if (!gate.future().isFinished()) {
            gate.finish();
        }
    }

    struct RunningCall {
        explicit RunningCall(ScriptedFileHandler& handler) : handler(handler) {
            handler.mostRunning = std::max(handler.mostRunning, ++handler.running);
        }
        ~RunningCall() { --handler.running; }
        ScriptedFileHandler& handler;
    };

    std::vector<std::shared_ptr<QPromise<void>>> gates_;

    QCoro::Task<void> run(std::filesystem::path file, std::stop_token stopToken) {
        calls.append(file);
        const RunningCall call(*this);
        const Outcome outcome = script.isEmpty() ? otherwise : script.takeFirst();
        switch (outcome) {
        case Outcome::succeed:
            co_return;
        case Outcome::fail:
            throw std::runtime_error(failureText.toStdString());
        case Outcome::cancel:
            throw CancellationError();
        case Outcome::block:
        case Outcome::blockIgnoringStop:
            break;
        }
        const auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        gates_.push_back(gate);
        bool stopped = false;
        const std::stop_callback onStop(stopToken, [&, gate] {
            ++stopsSeen;
            if (outcome == Outcome::block) {
                stopped = true;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [gate] { open(*gate); }, Qt::QueuedConnection);
            }
        });
        QFuture<void> released = gate->future();
        co_await released;
        if (stopped) {
            throw CancellationError();
        }
    }
};

} // namespace velmora::test
