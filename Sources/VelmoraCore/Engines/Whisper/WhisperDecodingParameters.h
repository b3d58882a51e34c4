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

    // Half the processors the program may run on, at least one and at most
    // four: a decode's threads wait for each other at every step, so one
    // thread that has to share its core with another program holds all of
    // them up. With half the cores left to the rest of the machine a decode
    // stays near its idle time while other programs keep the other half
    // busy, and more than four threads gain a dictation little.
    static int decodingThreadCount();

    // The rule above for a given number of processors.
    static int decodingThreadCount(int processorCount);

private:
    const std::optional<QByteArray> language_;
    const QByteArray initialPrompt_;
    whisper_full_params params_;
};

} // namespace velmora
