// How AppState pauses, resumes and cancels a recording once it has started.

#include "AppState.h"
#include "AppStateLog.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"

#include <QPointer>

#include <system_error>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Waits until capture has stopped and closed its file, then deletes it.
QCoro::Task<> deleteAfterStop(std::shared_ptr<QCoro::Task<>> stopped, std::optional<fs::path> file,
                              QPointer<AppState> state) {
    if (stopped) {
        co_await std::move(*stopped);
    }
    if (file && state) {
        AppState::cleanupAudioFile(*file);
    }
}

} // namespace

void AppState::pauseRecording() {
    if (recordingState_.stateCase() != RecordingState::Case::recording) {
        return;
    }
    if (audioCapture_) {
        audioCapture_->pauseCapture();
    }
    setRecordingState(RecordingState::paused());
    playSound(SoundEffect::recordPause);
    qCInfo(lcAppState) << "Recording paused";
}

void AppState::resumeRecording() {
    if (recordingState_.stateCase() != RecordingState::Case::paused) {
        return;
    }
    if (audioCapture_) {
        try {
            audioCapture_->resumeCapture();
        } catch (const std::exception& error) {
            setRecordingState(RecordingState::error(
                RecordingFailure::resumeFailed(QString::fromUtf8(error.what()))));
            return;
        }
    }
    setRecordingState(RecordingState::recording());
    playSound(SoundEffect::recordResume);
    qCInfo(lcAppState) << "Recording resumed";
}

void AppState::cancelRecording(bool force) {
    switch (recordingState_.stateCase()) {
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
    if (!force && recordingStartDate_ &&
        recordingStartDate_->msecsTo(now()) >= qint64(cancelConfirmationSeconds * 1000)) {
        setShowCancelConfirmation(true);
        return;
    }

    setShowCancelConfirmation(false);
    captureSessionGate_.activeGeneration.reset();
    setAudioLevel(0.0F);
    setAudioLevels(std::vector<float>(audioLevels_.size(), 0.0F));

    if (recordingStartupTask_) {
        recordingStartupTask_->cancel();
        recordingStartupTask_.reset();
    }
    ++recordingStartupGeneration_;
    liveTranscriptionSessionGate_.invalidate();
    fileTranscriptionJobs_.sessionGate().invalidate();
    for (std::optional<WorkflowTask>* task :
         {&transcriptionTask_, &fileTranscriptionJobs_.manualImportTask()}) {
        if (*task) {
            (*task)->cancel();
            task->reset();
        }
    }

    if (audioCapture_) {
        audioCapture_->setStreamingCallback({});
    }
    if (std::optional<ActiveStreamingSession> streaming =
            std::exchange(activeStreamingSession_, {})) {
        streaming->engine->cancelStreaming(streaming->session);
    }
    std::optional<fs::path> recording;
    std::shared_ptr<QCoro::Task<>> stopped;
    if (audioCapture_) {
        recording = audioCapture_->lastRecordingURL();
        stopped = std::make_shared<QCoro::Task<>>(audioCapture_->stopCapture());
    }

    setRecordingState(RecordingState::idle());
    recordingStartDate_.reset();
    recordingOutputTarget_.reset();
    lastTranscriptionOutputTarget_.reset();
    setRawTranscription(QString());
    setIsEnhancing(false);
    setProcessingStage(std::nullopt);
    setTranscriptImportProgress(std::nullopt);
    setCompletionTitle(defaultCompletionTitle);
    setCompletionDetail(std::nullopt);

    recordingCleanupTask_ =
        WorkflowTask::run([stopped, recording, state = QPointer(this)](std::stop_token) {
            return deleteAfterStop(stopped, recording, state);
        });
    playSound(SoundEffect::cancel);
    qCInfo(lcAppState) << "Recording cancelled";
}

void AppState::cleanupAudioFile(const std::filesystem::path& file) {
    std::error_code error;
    fs::remove(file, error);
    if (error) {
        qCCritical(lcAppState).noquote()
            << "Failed to cleanup audio file:" << QString::fromStdString(error.message());
    }
}

} // namespace velmora
