/*
 * Puts one session gate behind the file run and decides whether a manual import may start.
 * startManualImport asks the run whether it is busy, checks the size, then retires the previous
 * job before a WorkflowTask drives the new one through the run; transcribe goes straight to the
 * run. withSessions ties the run's session ports to the gate.
 */
#include "FileTranscriptionJobs.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

namespace fs = std::filesystem;

// The job's text is only for watched-folder callers; failures are shown by
// the job itself.
QCoro::Task<> manualImportBody(QCoro::Task<QString> job) {
    const QString unused = co_await std::move(job);
}

} // namespace

FileTranscriptionJobs::FileTranscriptionJobs(FileTranscriptionRun::Ports ports,
                                             FileTranscriptionRun::Listener listener,
                                             Admission admission)
    : admission_(std::move(admission)), run_(withSessions(std::move(ports)), std::move(listener)) {
    // run_ is already built here, so missing ports or reports have thrown from its own constructor
    // before this check.
    if (!admission_.selectedBackend || !admission_.fileTooLarge) {
        throw std::invalid_argument("FileTranscriptionJobs needs every admission step");
    }
}

FileTranscriptionRun::Ports FileTranscriptionJobs::withSessions(FileTranscriptionRun::Ports ports) {
    ports.beginSession = [this] {
        return fileTranscriptionSessionGate_.beginSession();
    };
    ports.isCurrentSession = [this](quint64 session) {
        return fileTranscriptionSessionGate_.isCurrent(session);
    };
    return ports;
}

bool FileTranscriptionJobs::startManualImport(const fs::path& url) {
    if (run_.isBusy()) {
        run_.notifyBlockedFileImport();
        return false;
    }
    // With the error_code overload a size that can't be read skips the limit instead of throwing,
    // and the import still starts.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(url, error);
    if (!error) {
        if (std::optional<QString> tooLarge =
                FileTranscriptionRun::fileSizeRefusal(size, admission_.selectedBackend())) {
            admission_.fileTooLarge(std::move(*tooLarge));
            return false;
        }
    }
    // Invalidating comes before cancelling: when the old job unwinds, its session is already
    // stale, so it reports no cancellation over the new job.
    fileTranscriptionSessionGate_.invalidate();
    if (fileTranscriptionTask_) {
        fileTranscriptionTask_->cancel();
    }
    // The body starts at once: the run's job holds the run weakly from then.
    fileTranscriptionTask_ = WorkflowTask::run([this, url](std::stop_token stop) {
        return manualImportBody(
            run_.transcribe(url, FileTranscriptionSource::manualImport, std::move(stop)));
    });
    return true;
}

QCoro::Task<QString> FileTranscriptionJobs::transcribe(fs::path url, FileTranscriptionSource source,
                                                       std::stop_token stop) {
    return run_.transcribe(std::move(url), source, std::move(stop));
}

} // namespace velmora
