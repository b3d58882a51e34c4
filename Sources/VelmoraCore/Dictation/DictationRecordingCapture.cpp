// The microphone's callbacks and the live preview engine of a take.

#include "DictationRecording.h"
#include "DictationRecordingLog.h"
#include "VelmoraCore/Engines/Whisper/Streaming/DefaultStreamingTranscriber.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/MainThreadPost.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QPointer>

#include <algorithm>

namespace velmora {

namespace {

// The comparison with zero is exact, so 0.0 with bars {0.0, 0.0} is silent and 0.0 with {0.0, 0.1}
// is not. An empty list of bars counts as silent too, because all_of is true for an empty range.
bool isSilent(float level, const std::vector<float>& levels) {
    return level == 0.0F &&
           std::all_of(levels.begin(), levels.end(), [](float entry) { return entry == 0.0F; });
}

} // namespace

// Capture callbacks

void DictationRecording::createAudioCapture(AudioCaptureFactory makeAudioCapture) {
    AudioCaptureManager::LevelCallback onLevel =
        [recording = QPointer(this)](float level, const std::vector<float>& levels,
                                     quint64 generation) {
            // The posted lambda takes its own copy of the levels, because the callback's reference
            // need not outlive the call. The generation travels with them, so a late delivery can
            // still be matched to the capture it came from.
            postToMainThread(recording, [level, levels, generation](DictationRecording& current) {
                current.handleLevelUpdate(level, levels, generation);
            });
        };
    if (!makeAudioCapture) {
        throwMissingService("DictationRecording", "makeAudioCapture");
    }
    audioCapture_ = makeAudioCapture(std::move(onLevel));
    // A factory may return no capture. The recording then goes on without one, which is why the
    // other methods test audioCapture_ before they use it.
    if (!audioCapture_) {
        return;
    }
    audioCapture_->setSilenceCallback([recording = QPointer(this)](quint64 generation) {
        postToMainThread(recording, [generation](DictationRecording& current) {
            current.handleSilence(generation);
        });
    });
    audioCapture_->setCaptureErrorCallback(
        [recording = QPointer(this)](const CaptureInterruption& interruption, quint64 generation) {
            postToMainThread(recording, [interruption, generation](DictationRecording& current) {
                current.handleCaptureError(interruption, generation);
            });
        });
}

void DictationRecording::handleLevelUpdate(float level, const std::vector<float>& levels,
                                           quint64 generation) {
    if (!audioCapture_ || !audioCapture_->isCurrentCaptureGeneration(generation)) {
        return;
    }
    // Outside the recording phase only an all-zero update passes. The display can thus still fall
    // to zero after a pause or stop, while a late 0.2 is dropped and cannot make it jump again.
    if (phase() != RecordingState::Case::recording && !isSilent(level, levels)) {
        return;
    }
    listener_.levels(level, levels);
}

void DictationRecording::handleSilence(quint64 generation) {
    // stop() and cancel() clear the gate's active generation, so that a signal queued before
    // either of them no longer ends a later take.
    if (!captureSessionGate_.accepts(generation) || !isActiveRecording()) {
        return;
    }
    qCInfo(lcDictationRecording) << "Auto-stop triggered (silence or max duration)";
    listener_.autoStopRequested();
}

void DictationRecording::handleCaptureError(const CaptureInterruption& interruption,
                                            quint64 generation) {
    if (captureSessionGate_.accepts(generation)) {
        handleCaptureFailure(interruption);
    }
}

void DictationRecording::handleCaptureFailure(const CaptureInterruption& interruption) {
    if (!isActiveRecording()) {
        return;
    }
    qCCritical(lcDictationRecording).noquote()
        << "Capture failed during recording:" << interruption.message;
    diagnostics_.record(DiagnosticsEvent::recordingFailed);
    // What was captured up to the failure is still transcribed; while
    // starting, the stop is a forced cancel.
    stop(interruption);
}

// Live preview

std::shared_ptr<StreamingWhisperEngine>
DictationRecording::makeStreamingEngine(StreamingWhisperEngine::Mode mode) {
    // The environment holds the address of clock_, not a copy. The clock must therefore outlive
    // each engine built here, including one that is kept alive by another shared_ptr.
    StreamingWhisperEngine::Environment environment{
        .clock = &clock_,
        .defaultTranscriber = DefaultStreamingTranscriber::make(whisperModels_, clock_),
    };
    return std::make_shared<StreamingWhisperEngine>(
        streamingChunkInterval, streamingSampleRate, streamingMaxBufferSeconds, mode,
        StreamingWhisperEngine::Transcriber{}, std::move(environment));
}

void DictationRecording::rebuildStreamingEngineIfNeeded() {
    const StreamingWhisperEngine::Mode wanted = preferences_.commitOnceStreamingEnabled()
                                                    ? StreamingWhisperEngine::Mode::commitOnce
                                                    : StreamingWhisperEngine::Mode::wholeBuffer;
    // An engine already in the wanted mode is kept, and the listener is not told anything.
    if (streamingEngine_ && streamingEngine_->mode() == wanted) {
        return;
    }
    streamingEngine_ = makeStreamingEngine(wanted);
    listener_.streamingEngineReplaced();
    qCInfo(lcDictationRecording).noquote()
        << "Rebuilt streaming engine in" << toRawValue(wanted) << "mode";
}

void DictationRecording::clearActiveStreamingSession(
    const StreamingWhisperEngine* engine, const StreamingWhisperEngine::Session& session) {
    // Both the engine and the session must match. The engine can be replaced between takes, so a
    // late end reported for an older session must not clear the one that runs now.
    if (activeStreamingSession_ && activeStreamingSession_->engine.get() == engine &&
        activeStreamingSession_->session == session) {
        activeStreamingSession_.reset();
    }
}

void DictationRecording::cancelStreaming() {
    if (audioCapture_) {
        // The callback is emptied first, so that the capture stops feeding samples before their
        // session is cancelled.
        audioCapture_->setStreamingCallback({});
    }
    // The member is emptied before the engine is called. The cancel goes to the engine stored with
    // the session, which need not be the current streamingEngine_ after a rebuild.
    if (std::optional<ActiveStreamingSession> previous =
            std::exchange(activeStreamingSession_, {})) {
        previous->engine->cancelStreaming(previous->session);
    }
}

} // namespace velmora
