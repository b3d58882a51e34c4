#pragma once

#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"
#include "VelmoraCore/Engines/Whisper/WhisperChunkPlan.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalTranscriptionPayload.h"
#include "VelmoraCore/Engines/Whisper/WhisperSampleDecoder.h"
#include "VelmoraCore/Engines/Whisper/WhisperSpeechChunkingConfiguration.h"
#include "VelmoraCore/Engines/Whisper/WhisperTakeLevel.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace velmora {

// Turns the samples of one file into the local Whisper engine's payload. It
// chooses the decoding path (one decode for short audio, fixed windows for
// long audio, speech regions for a speech-aware reprocess profile), decodes
// the windows one after the other through a WhisperSampleDecoder, retries a
// decode that came out as a loop once, joins the windows and judges the
// text.
//
// Serves one transcription and must outlive the tasks it returns. Start its
// operations on the main thread: they resume there between steps, while
// planning, text analysis and decoding run on worker threads. A stop request
// on the token ends an operation with CancellationError, at the latest
// before its next window.
class WhisperLocalSampleTranscriber {
public:
    // The beam size every decode of a file uses, and how many times the
    // duration of its audio a decode may take.
    struct Effort {
        std::int32_t beamSize = -1;
        double watchdogMultiplier = 4.0;

        bool operator==(const Effort&) const = default;
    };

    static constexpr double minimumWatchdogSeconds = 30.0;
    static constexpr double greedyWatchdogMultiplier = 4.0;
    static constexpr double beamSearchWatchdogMultiplier = 8.0;
    // Chosen for the models of the accurate and max profiles when the user
    // set no beam size.
    static constexpr std::int32_t automaticBeamSize = 5;
    // The lowest temperature of the retry after a looping decode.
    static constexpr float loopRetryMinimumTemperature = 0.4F;
    // Handed to the segment merge of windowed decoding.
    static constexpr double mergeOverlapSeconds = 15.0;
    // The speech-region settings of speech-aware reprocessing.
    static constexpr WhisperSpeechChunkingConfiguration speechAwareConfiguration{};

    WhisperLocalSampleTranscriber(WhisperSampleDecoder& decoder, std::stop_token stopToken);

    // The user's beam size (1 or more) with the beam-search multiplier;
    // else five beams with that multiplier for a model of the accurate or max
    // profile; else the settings' beam size (greedy) with the greedy one.
    static Effort effort(const WhisperAdvancedParams& settings, const QString& modelID);
    // Whether a decoded segment holds no speech: the decoder doubts its
    // window held speech (no-speech probability above the settings'
    // threshold) and its tokens are a guess (mean log-probability below the
    // settings' threshold), as whisper.cpp itself judges a window; or the
    // take's level is steady and the decoder doubted its first window.
    static bool heardNoSpeech(const WhisperContext::TimestampedSegment& segment,
                              const WhisperContext::TimestampedSegment& first,
                              const WhisperTakeLevel& level, const WhisperAdvancedParams& settings);
    // The output without the segments that hold no speech, its text joined
    // anew from the others when any went.
    static WhisperContext::TranscriptionOutput
    withoutNoSpeech(WhisperContext::TranscriptionOutput output, const WhisperTakeLevel& level,
                    const WhisperAdvancedParams& settings);

    // multiplier × the audio's seconds, at least 30 s.
    static ContinuousClock::Duration watchdogTimeout(qint64 sampleCount, double sampleRate,
                                                     double multiplier);

    // Decodes samples (alive until the task ends) along the path they call
    // for, with the effort of the model `modelID`. language is a code, or
    // absent or "auto" for detection.
    QCoro::Task<WhisperLocalTranscriptionPayload>
    transcribeSamples(std::span<const float> samples, double sampleRate,
                      std::optional<QString> language, WhisperAdvancedParams advanced,
                      std::optional<TranscriptionReprocessProfile> reprocessProfile,
                      QString modelID);

    // One decode of samples (with timestamps), decoded once more without
    // decoder context and at a temperature of at least 0.4 when the first
    // output is judged a decoder loop; the segments that hold no speech
    // left out, the text trimmed and pruned of loops. Silent samples are not
    // decoded and give an empty text; samples of one steady sound are
    // decoded without the initial prompt. Passes on the decoder's errors.
    QCoro::Task<WhisperLocalTranscriptionPayload>
    transcribeWithLoopGuard(std::span<const float> samples, double sampleRate,
                            std::optional<QString> language, WhisperAdvancedParams advanced,
                            double watchdogMultiplier);

    // Decodes each window of the plan (which lie inside samples) with the
    // loop guard and joins them, segment times counted from the start of
    // samples. A window that times out is skipped; when nothing was heard
    // and a window timed out, throws WhisperError (aborted). Other errors end
    // the whole decode.
    QCoro::Task<WhisperLocalTranscriptionPayload>
    transcribeChunked(std::span<const float> samples, double sampleRate,
                      std::optional<QString> language, WhisperAdvancedParams advanced,
                      double watchdogMultiplier, std::vector<WhisperChunkPlan> plan);

private:
    WhisperSampleDecoder& decoder_;
    std::stop_token stopToken_;
};

} // namespace velmora
