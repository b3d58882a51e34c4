#pragma once

#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"
#include "VelmoraCore/Engines/Whisper/WhisperContext.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <span>
#include <stop_token>

namespace velmora {

// Decodes one window of samples for the local Whisper engine: the one place
// its decoding paths reach whisper.cpp, so they can be driven by a scripted
// decoder as well.
class WhisperSampleDecoder {
public:
    virtual ~WhisperSampleDecoder() = default;

    // The text, timed segments (seconds from the start of `samples`) and
    // language of one decode. samples are mono 32-bit floats at 16 kHz and
    // stay alive until the task ends; language is a code, or absent or
    // "auto" for detection. Throws WhisperError (aborted) when the decode
    // outlives `timeout`, CancellationError when stopToken is triggered, and
    // the other WhisperErrors of a failed decode. Awaited on the main thread.
    virtual QCoro::Task<WhisperContext::TranscriptionOutput>
    decode(std::span<const float> samples, std::optional<QString> language,
           WhisperAdvancedParams advanced, ContinuousClock::Duration timeout,
           std::stop_token stopToken) = 0;

protected:
    WhisperSampleDecoder() = default;
    WhisperSampleDecoder(const WhisperSampleDecoder&) = default;
    WhisperSampleDecoder& operator=(const WhisperSampleDecoder&) = default;
};

} // namespace velmora
