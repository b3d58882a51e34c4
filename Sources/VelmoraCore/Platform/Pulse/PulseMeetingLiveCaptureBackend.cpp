/*
 * Carries the samples of two tracks from a sample source into two audio files, one capture at a
 * time. Starting and stopping run on a worker thread; the source's callbacks only queue buffers,
 * and append() writes them on the serial queue. A failed write or a source that ends by itself
 * goes through handleInternalFailure() to finishFailedCapture() on the thread pool. A clean stop
 * ends the source, drains the queue and then calls cleanupState(), in that order, so that queued
 * buffers still find open files. stateLock_ is not held while stopping a source or draining the
 * queue, because append() needs it.
 */
#include "PulseMeetingLiveCaptureBackend.h"

#include "PulseMeetingLiveCaptureError.h"
#include "PulseMeetingLiveSampleSource.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Platform/Audio/MeetingLiveAudioFileWriter.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <QLoggingCategory>
#include <QThreadPool>

#include <exception>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(liveCaptureLog, "com.dantrel.MeetingLiveCapture")

QString describe(const std::exception_ptr& failure) {
    // An exception_ptr can only be read by throwing it again. The pointer must not be null.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

std::shared_ptr<PulseMeetingLiveCaptureBackend>
PulseMeetingLiveCaptureBackend::make(MeetingLiveCaptureStopNotifier& stopNotifier) {
    return make(&PulseMeetingLiveSampleSource::open, stopNotifier);
}

std::shared_ptr<PulseMeetingLiveCaptureBackend>
PulseMeetingLiveCaptureBackend::make(SampleSourceFactory sampleSources,
                                     MeetingLiveCaptureStopNotifier& stopNotifier) {
    // make_shared needs a public constructor; the private Token keeps other code from calling it,
    // so a backend is always owned by a shared pointer, as shared_from_this() requires.
    return std::make_shared<PulseMeetingLiveCaptureBackend>(Token{}, std::move(sampleSources),
                                                            stopNotifier);
}

PulseMeetingLiveCaptureBackend::PulseMeetingLiveCaptureBackend(
    Token, SampleSourceFactory sampleSources, MeetingLiveCaptureStopNotifier& stopNotifier)
    : sampleSources_(std::move(sampleSources)), stopNotifier_(stopNotifier) {}

// No lock is needed here: the start, stop and failure tasks own the backend while they run, so
// none of them is running now.
PulseMeetingLiveCaptureBackend::~PulseMeetingLiveCaptureBackend() {
    // No sample may reach the queue once the fields it writes to are gone.
    if (source_) {
        source_->stop();
    }
}

MeetingLiveCaptureBackendAvailability PulseMeetingLiveCaptureBackend::availability() const {
    return MeetingLiveCaptureBackendAvailability::available();
}

QCoro::Task<> PulseMeetingLiveCaptureBackend::startCapture(MeetingLiveCaptureRequest request) {
    {
        // An early refusal that spares opening the sources. Two starts may both pass it, so
        // startOnWorker() checks again.
        const std::scoped_lock lock(stateLock_);
        if (source_) {
            throw PulseMeetingLiveCaptureError::captureAlreadyRunning();
        }
    }
    // Holding self keeps the backend alive until the worker is done, even if the caller lets go of
    // it. The returned true carries no meaning.
    auto start = [self = shared_from_this(), request = std::move(request)] {
        self->startOnWorker(request);
        return true;
    };
    QCoro::Task<bool> starting = runOnWorkerThread(std::move(start));
    co_await std::move(starting);
}

void PulseMeetingLiveCaptureBackend::startOnWorker(const MeetingLiveCaptureRequest& request) {
    // The source and both writers are made before the lock is taken and before a field changes, so
    // a throw here leaves the state as it was.
    const std::shared_ptr<MeetingLiveSampleSource> source = sampleSources_(request);
    auto microphoneWriter =
        std::make_unique<MeetingLiveAudioFileWriter>(request.microphoneAssetURL);
    auto systemAudioWriter =
        std::make_unique<MeetingLiveAudioFileWriter>(request.systemAudioAssetURL);
    {
        const std::scoped_lock lock(stateLock_);
        // Another start may have set source_ while this one was opening its own. The loser's
        // source and writers are then released without having recorded.
        if (source_) {
            throw PulseMeetingLiveCaptureError::captureAlreadyRunning();
        }
        // The fields are set before source->start(), since callbacks may come before it returns:
        // append() drops a buffer that finds no writer, and handleInternalFailure() ignores a
        // report that finds no source_.
        source_ = source;
        activeRequest_ = request;
        microphoneWriter_ = std::move(microphoneWriter);
        systemAudioWriter_ = std::move(systemAudioWriter);
        isStoppingInternally_ = false;
        levelMeter_.open();
    }
    try {
        // Called without the lock, which the callbacks' work takes. They hold a plain this, as a
        // shared pointer would let the backend keep itself alive through its own source; the
        // destructor stops the source instead.
        source->start([this](MeetingLiveCaptureTrack track,
                             MeetingLiveAudioBuffer buffer) { receive(track, std::move(buffer)); },
                      [this](const QString& reason) { handleSourceStop(reason); });
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCCritical(liveCaptureLog).noquote()
            << QStringLiteral("Failed to start live meeting capture: %1").arg(describe(failure));
        // Closes the files and clears source_, without which each later start would be refused as
        // already running.
        cleanupState();
        std::rethrow_exception(failure);
    }
    qCInfo(liveCaptureLog).noquote()
        << QStringLiteral("Started live meeting capture for %1")
               .arg(UUIDStringSupport::canonicalString(request.meetingID));
}

QCoro::Task<> PulseMeetingLiveCaptureBackend::stopCapture() {
    std::shared_ptr<MeetingLiveSampleSource> source;
    {
        // The copy keeps the source alive even if a failure clears source_ before the worker gets
        // to stop it.
        const std::scoped_lock lock(stateLock_);
        source = source_;
    }
    if (!source) {
        co_return;
    }
    auto stop = [self = shared_from_this(), source] {
        self->stopOnWorker(source);
        return true;
    };
    QCoro::Task<bool> stopping = runOnWorkerThread(std::move(stop));
    co_await std::move(stopping);
}

MeetingLiveCaptureLevels PulseMeetingLiveCaptureBackend::levels() const {
    return levelMeter_.read();
}

void PulseMeetingLiveCaptureBackend::stopOnWorker(
    const std::shared_ptr<MeetingLiveSampleSource>& source) {
    try {
        source->stop();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCCritical(liveCaptureLog).noquote()
            << QStringLiteral("Failed to stop live meeting capture cleanly: %1")
                   .arg(describe(failure));
        // The state is cleared even when the stop fails, so that a new capture can start.
        cleanupState();
        std::rethrow_exception(failure);
    }
    // What the sources delivered before they stopped still goes to the files.
    sampleHandlerQueue_.sync([] {});
    qCInfo(liveCaptureLog).noquote() << QStringLiteral("Stopped live meeting capture");
    // Comes after the empty task above, which returns once everything queued before it has run.
    // Clearing the writers earlier would make append() drop those buffers.
    cleanupState();
}

void PulseMeetingLiveCaptureBackend::receive(MeetingLiveCaptureTrack track,
                                             MeetingLiveAudioBuffer buffer) {
    // The buffer is moved into the task, so the source's thread waits neither for the file nor for
    // stateLock_. The serial queue keeps the buffers in the order they arrived.
    sampleHandlerQueue_.async([this, track, buffer = std::move(buffer)] { append(track, buffer); });
}

void PulseMeetingLiveCaptureBackend::append(MeetingLiveCaptureTrack track,
                                            const MeetingLiveAudioBuffer& buffer) {
    // Carries the failure out of the locked block: handleInternalFailure() takes stateLock_ as
    // well, and locking a std::mutex twice on one thread would deadlock.
    std::exception_ptr failure;
    {
        const std::scoped_lock lock(stateLock_);
        MeetingLiveAudioFileWriter* writer = track == MeetingLiveCaptureTrack::microphone
                                                 ? microphoneWriter_.get()
                                                 : systemAudioWriter_.get();
        // The capture has been cleaned up, so a late buffer is dropped without an error.
        if (writer == nullptr) {
            return;
        }
        try {
            writer->append(buffer);
            // Reached only after a successful write, so a buffer that failed to be written sets no
            // level.
            levelMeter_.record(track, buffer);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        const QString message = describe(failure);
        qCCritical(liveCaptureLog).noquote()
            << QStringLiteral("Live meeting audio write failed: %1").arg(message);
        handleInternalFailure(message);
    }
}

void PulseMeetingLiveCaptureBackend::handleInternalFailure(const QString& errorMessage) {
    std::shared_ptr<MeetingLiveSampleSource> source;
    std::optional<QUuid> meetingID;
    {
        const std::scoped_lock lock(stateLock_);
        // Only the first report ends the capture: a later one, finishing
        // first, would clean up and leave the first without its notice.
        if (!source_ || isStoppingInternally_) {
            return;
        }
        // Stays set until cleanupState() or the next start, so buffers still queued may fail too
        // without starting a second clean-up.
        isStoppingInternally_ = true;
        source = source_;
        if (activeRequest_) {
            meetingID = activeRequest_->meetingID;
        }
    }
    // The work moves to another thread because it waits for the sample queue, and this method may
    // be running on that queue. If the backend is gone by then, the task does nothing.
    const std::weak_ptr<PulseMeetingLiveCaptureBackend> weakSelf = weak_from_this();
    QThreadPool::globalInstance()->start([weakSelf, source, meetingID, errorMessage] {
        if (const auto self = weakSelf.lock()) {
            self->finishFailedCapture(source, meetingID, errorMessage);
        }
    });
}

void PulseMeetingLiveCaptureBackend::handleSourceStop(const QString& reason) {
    qCCritical(liveCaptureLog).noquote()
        << QStringLiteral("Live meeting stream stopped unexpectedly: %1").arg(reason);
    // The same road as a failed append: the source's thread may not stop the
    // source itself, and the first of the two reports carries the notice.
    handleInternalFailure(reason);
}

void PulseMeetingLiveCaptureBackend::finishFailedCapture(
    const std::shared_ptr<MeetingLiveSampleSource>& source, const std::optional<QUuid>& meetingID,
    const QString& errorMessage) {
    try {
        source->stop();
    } catch (const std::exception&) {
        // The capture is over either way.
    }
    // What the sources delivered before they stopped still goes to the files.
    sampleHandlerQueue_.sync([] {});
    {
        // The task has held its source all along, so a new capture's source cannot have the same
        // address and comparing pointers is enough.
        const std::scoped_lock lock(stateLock_);
        if (source_ != source) {
            // Already stopped, and perhaps a new capture running: not ours.
            return;
        }
    }
    cleanupState();
    // Posted after the clean-up, when the files are closed and source_ is empty, so a receiver may
    // start a new capture. The ID is a copy, since activeRequest_ has been reset.
    if (meetingID) {
        stopNotifier_.postUnexpectedStop(*meetingID, errorMessage);
    }
}

// Taking the pointers under the lock means no write is under way, as append() holds it for a whole
// write. The files can then be closed outside it. A second call finds null pointers and closes
// nothing.
void PulseMeetingLiveCaptureBackend::cleanupState() {
    std::unique_ptr<MeetingLiveAudioFileWriter> microphoneWriter;
    std::unique_ptr<MeetingLiveAudioFileWriter> systemAudioWriter;
    // Released after the lock: closing a source waits for the sound server's
    // thread, which may be waiting for the lock.
    std::shared_ptr<MeetingLiveSampleSource> source;
    {
        const std::scoped_lock lock(stateLock_);
        microphoneWriter = std::move(microphoneWriter_);
        systemAudioWriter = std::move(systemAudioWriter_);
        source = std::move(source_);
        activeRequest_.reset();
        isStoppingInternally_ = false;
        levelMeter_.close();
    }
    if (microphoneWriter) {
        microphoneWriter->close();
    }
    if (systemAudioWriter) {
        systemAudioWriter->close();
    }
}

} // namespace velmora
