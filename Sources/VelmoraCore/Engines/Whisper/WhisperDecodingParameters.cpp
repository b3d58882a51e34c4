/*
 * Turns the settings of one decode into whisper.cpp's parameter struct. The language and prompt
 * are first converted to UTF-8 buffers that the object owns; the constructor then overrides
 * selected defaults and points the struct at those buffers. The thread count is worked out
 * separately and passed in by the caller.
 */
#include "WhisperDecodingParameters.h"

#include "VelmoraCore/Engines/Whisper/WhisperAbortToken.h"

#include <QThread>

#include <algorithm>

namespace velmora {

namespace {

// The match is case-sensitive: "auto" gives no code, while "Auto" would be passed on as if it were
// one.
std::optional<QByteArray> languageCode(const std::optional<QString>& language) {
    if (!language || *language == QLatin1String("auto")) {
        return std::nullopt;
    }
    return language->toUtf8();
}

QByteArray promptText(const std::optional<QString>& prompt) {
    return prompt ? prompt->toUtf8() : QByteArray();
}

} // namespace

WhisperDecodingParameters::WhisperDecodingParameters(const std::optional<QString>& language,
                                                     bool includeTimestamps,
                                                     const WhisperAdvancedParams& advanced,
                                                     const WhisperAbortToken* abortToken,
                                                     int threadCount)
    : language_(languageCode(language))
    , initialPrompt_(promptText(advanced.initialPrompt))
    , params_(whisper_full_default_params(advanced.beamSize > 0 ? WHISPER_SAMPLING_BEAM_SEARCH
                                                                : WHISPER_SAMPLING_GREEDY)) {
    params_.n_threads = threadCount;
    params_.translate = advanced.translate;
    params_.no_context = advanced.noContext;
    params_.no_timestamps = !includeTimestamps;
    params_.print_special = false;
    params_.print_progress = false;
    params_.print_realtime = false;
    params_.print_timestamps = false;
    params_.temperature = advanced.temperature;
    params_.temperature_inc = advanced.temperatureIncrement;
    params_.entropy_thold = advanced.entropyThreshold;
    params_.logprob_thold = advanced.logprobThreshold;
    params_.no_speech_thold = advanced.noSpeechThreshold;
    params_.suppress_nst = advanced.suppressNonSpeechTokens;
    // A beam size of 5 selects beam search with 5 beams; 0 or less stays greedy and leaves this
    // field at its default.
    if (advanced.beamSize > 0) {
        params_.beam_search.beam_size = advanced.beamSize;
    }
    // Only the flag's raw address is stored, so the token must outlive the decode that polls it.
    if (abortToken != nullptr) {
        params_.abort_callback = whisperAbortCallback;
        params_.abort_callback_user_data = abortToken->flagAddress();
    }
    // These pointers lead into this object's own buffers, so a copied struct must not be used
    // after the object is gone.
    params_.language = language_ ? language_->constData() : nullptr;
    params_.initial_prompt = initialPrompt_.isEmpty() ? nullptr : initialPrompt_.constData();
}

int WhisperDecodingParameters::decodingThreadCount() {
    return decodingThreadCount(QThread::idealThreadCount());
}

// With 8 processors this gives 7; with 1 the difference is 0 and is raised to 1.
int WhisperDecodingParameters::decodingThreadCount(int processorCount) {
    return std::max(processorCount - 1, 1);
}

} // namespace velmora
