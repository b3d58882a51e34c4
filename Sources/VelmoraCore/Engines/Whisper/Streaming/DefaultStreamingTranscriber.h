#pragma once

#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngineEnvironment.h"
#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <stop_token>
#include <vector>

namespace velmora {

class WhisperModelManager;

// The live preview's own decoder: each window goes through whatever Whisper
// context the model manager has loaded (asking for it restarts the
// manager's idle unload, so a running preview keeps the model in memory),
// in the detected language, greedy, without timestamps and without the
// previous text as context; the user's language, translation and prompt
// settings do not apply to the preview.
class DefaultStreamingTranscriber {
public:
    // How long one decode may run before its watchdog aborts it.
    static constexpr std::chrono::seconds watchdogTimeout{15};

    // The fixed decoding settings of every window.
    static WhisperAdvancedParams decodingParameters();

    // A transcriber over `manager` (main thread), with its watchdog on
    // `clock`. It throws DefaultStreamingError (noContext) when no context
    // is loaded or the manager is gone, WhisperError as the context raises
    // it, and CancellationError once its stop token is requested.
    static StreamingTranscriber make(WhisperModelManager& manager, ContinuousClock& clock);

    DefaultStreamingTranscriber() = delete;

private:
    static QCoro::Task<QString> transcribe(QPointer<WhisperModelManager> manager,
                                           ContinuousClock* clock, std::vector<float> samples,
                                           std::stop_token stopToken);
};

} // namespace velmora
