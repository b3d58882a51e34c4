#pragma once

#include <QPointer>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

// One model file coming from the model hub. The response body streams into a
// temporary file in the destination folder, so it can be renamed into place
// in one step. While it is written the file has no name (or, where the
// system cannot do that, a hidden one: "." + file name + a random part +
// ".partial"), so the models-folder scan never lists it. The caller
// validates it and renames it into place; a file nobody took is deleted with
// the download. Main thread only.
class WhisperModelDownload {
public:
    struct Outcome {
        // The transfer failed: the network layer's description ("Connection
        // refused", "Operation canceled"), or the status of an answer with
        // an HTTP error status ("server replied 404 Not Found"), whose body
        // is never kept.
        std::optional<QString> transportError;
        // The complete body, closed; absent with a transport error.
        std::unique_ptr<QTemporaryFile> file;
        // The hub could not be reached at all: no connection, no such host,
        // a refused connection or no answer in time.
        bool hubUnreachable = false;
    };

    using ProgressHandler = std::function<void(double fraction)>;

    WhisperModelDownload(QUrl url, QString folder, QString fileName);
    ~WhisperModelDownload();
    WhisperModelDownload(const WhisperModelDownload&) = delete;
    WhisperModelDownload& operator=(const WhisperModelDownload&) = delete;

    // Fetches the file, calling onProgress with the completed fraction each
    // time it changes (never with a starting value, and not at all when the
    // server names no length). The download must outlive the task.
    QCoro::Task<Outcome> run(QNetworkAccessManager& network, ProgressHandler onProgress);

    // Stops a running transfer; run() then ends with the network layer's
    // cancellation error.
    void cancel();

private:
    // Moves what arrived into the file; false once writing failed, which
    // also ends the transfer.
    bool receive();
    void reportProgress(const ProgressHandler& onProgress);

    const QUrl url_;
    std::unique_ptr<QTemporaryFile> file_;
    // Owned; deleted later, since it may be the one signalling.
    QPointer<QNetworkReply> reply_;
    std::optional<QString> writeError_;
    qint64 receivedBytes_ = 0;
    double reportedFraction_ = 0.0;
};

} // namespace velmora
