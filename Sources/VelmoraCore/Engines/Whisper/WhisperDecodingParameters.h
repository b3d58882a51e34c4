#pragma once

#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"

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

    // The processors the program may run on but one, at least one: the one
    // left keeps the desktop, the capture and the program's own threads
    // answering while a decode runs. The decode's threads wait passively at
    // their barriers (the OpenMP waiting policy the program chooses as it
    // loads), so on a busy machine they give their cores up instead of
    // spinning against the other programs.
    static int decodingThreadCount();

    // The rule above for a given number of processors.
    static int decodingThreadCount(int processorCount);

private:
    const std::optional<QByteArray> language_;
    const QByteArray initialPrompt_;
    whisper_full_params params_;
};

} // namespace velmora
