#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionRun.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionSessionGate.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionSource.h"
#include "VelmoraCore/Support/WorkflowTask.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// The application's file jobs: the one session gate every job checks, the
// manual import running in the background, and the rules that start one.
// A manual import is refused (with the run's notice) while a dictation or
// another job is busy, and refused when the file is over the selected
// backend's size limit; otherwise it supersedes the job before it. Owns the
// file run and hands it this gate as its session ports. Main thread only;
// neither copied nor moved, since the run's session ports hold this object.
class FileTranscriptionJobs {
public:
    // What a manual import asks before it starts. All required.
    struct Admission {
        // The backend whose size limit a manual import must fit.
        std::function<TranscriptionBackend()> selectedBackend{};
        // A manual import was refused as too large, with the sentence
        // FileTranscriptionRun::fileSizeRefusal gives.
        std::function<void(QString message)> fileTooLarge{};
    };

    // ports without beginSession and isCurrentSession: they are this gate's.
    // Throws std::invalid_argument when a port, a report or an admission
    // step is missing.
    FileTranscriptionJobs(FileTranscriptionRun::Ports ports,
                          FileTranscriptionRun::Listener listener, Admission admission);
    FileTranscriptionJobs(const FileTranscriptionJobs&) = delete;
    FileTranscriptionJobs& operator=(const FileTranscriptionJobs&) = delete;

    // A manual import: false while busy or over the size limit; otherwise
    // makes the running job stale, stops it and starts this one in
    // fileTranscriptionTask.
    bool startManualImport(const std::filesystem::path& url);
    // One job into the library (FileTranscriptionRun::transcribe).
    QCoro::Task<QString> transcribe(std::filesystem::path url, FileTranscriptionSource source,
                                    std::stop_token stop = {});

    // The session of the current file job: each job begins one, cancelling
    // invalidates it.
    FileTranscriptionSessionGate& fileTranscriptionSessionGate() {
        return fileTranscriptionSessionGate_;
    }
    const FileTranscriptionSessionGate& fileTranscriptionSessionGate() const {
        return fileTranscriptionSessionGate_;
    }
    // The manual import started last; none before the first.
    std::optional<WorkflowTask>& fileTranscriptionTask() { return fileTranscriptionTask_; }
    const FileTranscriptionRun& run() const { return run_; }

private:
    // ports with the session steps over this gate.
    FileTranscriptionRun::Ports withSessions(FileTranscriptionRun::Ports ports);

    FileTranscriptionSessionGate fileTranscriptionSessionGate_;
    std::optional<WorkflowTask> fileTranscriptionTask_;
    const Admission admission_;
    // Last: its session ports reach the gate above.
    FileTranscriptionRun run_;
};

} // namespace velmora
