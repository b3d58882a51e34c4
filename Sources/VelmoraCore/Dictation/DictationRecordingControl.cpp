// How a running take is paused, resumed and cancelled.

#include "DictationRecording.h"
#include "DictationRecordingLog.h"

#include <QPointer>

#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Waits until capture has stopped and closed its file, then deletes it.
QCoro::Task<> deleteAfterStop(std::shared_ptr<QCoro::Task<>> stopped, std::optional<fs::path> file,
                              QPointer<DictationRecording> recording) {
    // There is no task when the take had no capture. The parameters are held by value, so the task
    // and the path stay valid in this frame across the wait.
    if (stopped) {
        co_await std::move(*stopped);
    }
    // The recording may have been destroyed during the wait, so it is checked again; without it
    // the file is left in place.
    if (file && recording) {
        DictationRecording::cleanupAudioFile(*file);
    }
}

} // namespace

// Pause, resume, cancel

void DictationRecording::pause() {
    if (phase() != RecordingState::Case::recording) {
        return;
    }
    if (audioCapture_) {
        audioCapture_->pauseCapture();
    }
    show(RecordingState::paused());
    ports_.playSound(SoundEffect::recordPause);
    qCInfo(lcDictationRecording) << "Recording paused";
}

void DictationRecording::resume() {
    if (phase() != RecordingState::Case::paused) {
        return;
    }
    if (audioCapture_) {
        try {
            audioCapture_->resumeCapture();
        } catch (const std::exception& error) {
            // The recording state is shown only once resumeCapture() has returned. A failed resume
            // ends in the error state, without the resume sound.
            show(RecordingState::error(
                RecordingFailure::resumeFailed(QString::fromUtf8(error.what()))));
            return;
        }
    }
    show(RecordingState::recording());
    ports_.playSound(SoundEffect::recordResume);
    qCInfo(lcDictationRecording) << "Recording resumed";
}

void DictationRecording::cancel(bool force) {
    switch (phase()) {
    case RecordingState::Case::starting:
    case RecordingState::Case::recording:
    case RecordingState::Case::paused:
    case RecordingState::Case::processing:
        break;
    case RecordingState::Case::idle:
    case RecordingState::Case::complete:
    case RecordingState::Case::error:
        return;
    }
    // Nothing has been changed yet at this point, so the take carries on while the user is asked.
    // A length equal to the threshold already asks; a take without a known length is cancelled
    // straight away.
    if (const std::optional<double> seconds = takeSeconds();
        !force && seconds && *seconds >= cancelConfirmationSeconds) {
        askBeforeDiscarding();
        return;
    }

    listener_.cancelConfirmation(false);
    // The gate is cleared before the capture is stopped, so silence and error signals still queued
    // on the main thread find no active take.
    captureSessionGate_.activeGeneration.reset();
    listener_.levelsSilenced();

    if (recordingStartupTask_) {
        recordingStartupTask_->cancel();
        recordingStartupTask_.reset();
    }
    ++recordingStartupGeneration_;
    // A pipeline that resumes after this finds its generation out of date and ends without showing
    // a result.
    liveTranscriptionSessionGate_.invalidate();
    ports_.cancelFileJob();
    if (transcriptionTask_) {
        transcriptionTask_->cancel();
        transcriptionTask_.reset();
    }

    cancelStreaming();
    std::optional<fs::path> file;
    std::shared_ptr<QCoro::Task<>> stopped;
    if (audioCapture_) {
        file = audioCapture_->lastRecordingURL();
        // A QCoro::Task cannot be copied, so it is shared through a pointer that the lambda below
        // can capture. Idle is shown without waiting for the stop; only the deletion of the file
        // waits.
        stopped = std::make_shared<QCoro::Task<>>(audioCapture_->stopCapture());
    }

    show(RecordingState::idle());
    recordingStartDate_.reset();
    stoppedTake_.reset();
    ports_.forgetOutputTarget();
    listener_.cancelledTakeCleared();

    recordingCleanupTask_ =
        WorkflowTask::run([stopped, file, recording = QPointer(this)](std::stop_token) {
            return deleteAfterStop(stopped, file, recording);
        });
    ports_.playSound(SoundEffect::cancel);
    qCInfo(lcDictationRecording) << "Recording cancelled";
}

void DictationRecording::cancelAfterAsking() {
    // A take of this dictation that is already being transcribed is asked about whatever its
    // length, even at 2 seconds. A file job gives no takeSeconds() and goes on to cancel().
    if (phase() == RecordingState::Case::processing && takeSeconds()) {
        askBeforeDiscarding();
        return;
    }
    cancel(false);
}

void DictationRecording::askBeforeDiscarding() {
    listener_.cancelConfirmation(true);
    qCInfo(lcDictationRecording) << "Asked whether to discard the recording";
}

void DictationRecording::discardForQuit() {
    // Both values are read before cancel(), which shows idle and so would make a running take look
    // settled.
    const bool takeRuns = !ports_.recordingState().isSettled();
    const std::optional<fs::path> file =
        audioCapture_ ? audioCapture_->lastRecordingURL() : std::nullopt;
    cancel(true);
    // A writer still holding the file writes on into nothing.
    if (takeRuns && file) {
        cleanupAudioFile(*file);
    }
}

// While the take runs, the length is counted from its start date: 90500 ms gives 90.5. After the
// stop it is the length that stop() remembered.
std::optional<double> DictationRecording::takeSeconds() const {
    if (recordingStartDate_) {
        return double(recordingStartDate_->msecsTo(ports_.now())) / 1000.0;
    }
    // Only the dictation's own transcription: a file job shows the same phase.
    if (stoppedTake_ && phase() == RecordingState::Case::processing && transcriptionTask_ &&
        !transcriptionTask_->isFinished() &&
        liveTranscriptionSessionGate_.isCurrent(stoppedTake_->session)) {
        return stoppedTake_->seconds;
    }
    return std::nullopt;
}

void DictationRecording::cleanupAudioFile(const fs::path& file) {
    std::error_code error;
    // The error_code overload does not throw on a failed removal. A file that is already gone is
    // no error, so deleting it twice, as discardForQuit() may, logs nothing.
    fs::remove(file, error);
    if (error) {
        qCCritical(lcDictationRecording).noquote()
            << "Failed to cleanup audio file:" << QString::fromStdString(error.message());
    }
}

} // namespace velmora
