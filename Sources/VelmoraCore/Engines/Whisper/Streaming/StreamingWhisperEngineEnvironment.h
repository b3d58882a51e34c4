#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <stop_token>
#include <vector>

namespace velmora {

// Turns one window of 16 kHz mono samples into text, or throws. Called on
// the main thread; it must not block it (heavy work goes to a worker thread)
// and should end early, throwing CancellationError, once a stop is requested
// on its token. A window it gives up stays in use until it returns.
using StreamingTranscriber =
    std::function<QCoro::Task<QString>(std::vector<float> samples, std::stop_token stopToken)>;

// What a StreamingWhisperEngine works with.
struct StreamingWhisperEngineEnvironment {
    // Times the ticks and the window timeouts; required.
    ContinuousClock* clock = nullptr;
    // Used by an engine built without a transcriber and restored by
    // resetToDefaultTranscriber().
    StreamingTranscriber defaultTranscriber{};
};

} // namespace velmora
