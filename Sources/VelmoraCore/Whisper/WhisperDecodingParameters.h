#pragma once

#include "WhisperAdvancedParams.h"

#include <QByteArray>
#include <QString>

#include <whisper.h>

#include <optional>

namespace velmora {

class WhisperAbortToken;

// The whisper_full parameters of one decode, together with the C strings
// they point into, so those stay valid for as long as the parameters do.
// Only WhisperContext uses it (and its tests): it brings whisper.h along.
class WhisperDecodingParameters {
public:
    // whisper.cpp's defaults for the strategy the beam size selects, changed
    // in these fields only: threads, translate, context, timestamps, the four
    // print flags (off), temperature and its increment, the three
    // thresholds, non-speech suppression, beam size (for beam search), the
    // abort callback (with a token), language (NULL when absent or exactly
    // "auto") and initial prompt (NULL when absent or empty).
    WhisperDecodingParameters(const std::optional<QString>& language, bool includeTimestamps,
                              const WhisperAdvancedParams& advanced,
                              const WhisperAbortToken* abortToken, int threadCount);
    WhisperDecodingParameters(const WhisperDecodingParameters&) = delete;
    WhisperDecodingParameters& operator=(const WhisperDecodingParameters&) = delete;

    const whisper_full_params& params() const noexcept { return params_; }

    // The active processors but one, at least one.
    static int decodingThreadCount();

private:
    const std::optional<QByteArray> language_;
    const QByteArray initialPrompt_;
    whisper_full_params params_;
};

} // namespace velmora
