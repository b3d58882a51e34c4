/*
 * Decodes a buffer of mono samples into text, segments and a quality report. transcribeSamples
 * settles the beam size and watchdog factor, then sends the audio either whole through
 * transcribeWithLoopGuard or window by window through transcribeChunked, which calls the same
 * guard for each window and merges the outcomes. The guard measures the level first, because that
 * decides whether to decode, whether to keep the prompt and which segments to drop. Measuring,
 * analysis and pruning run on worker threads. The samples are only viewed, so the caller must keep
 * them alive until the task ends.
 */
#include "WhisperLocalSampleTranscriber.h"

#include "VelmoraCore/Engines/Quality/TranscriptionLoopPruner.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityAnalyzer.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperChunkingSupport.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalLog.h"
#include "VelmoraCore/Engines/Whisper/WhisperTakeLevel.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

using Payload = WhisperLocalTranscriptionPayload;

// The seconds of audio that sampleCount samples hold; none at a rate that is
// not positive.
double secondsOf(qint64 sampleCount, double sampleRate) {
    // 480000 samples at 16000 per second give 30 s. A rate of zero or less gives 0 instead of a
    // division by zero or a negative time.
    return sampleRate > 0 ? static_cast<double>(sampleCount) / sampleRate : 0.0;
}

qint64 sampleCountOf(std::span<const float> samples) {
    // Signed, so that differences such as the samples left after an offset can be computed without
    // unsigned wraparound.
    return static_cast<qint64>(samples.size());
}

bool isRepeatedLoop(const TranscriptionQualityReport& analysis) {
    // Both conditions are needed: a broken text without a loop issue, or a loop issue in a text
    // judged less harshly, does not cause a retry.
    return analysis.state == TranscriptQualityState::likelyBroken &&
           std::any_of(analysis.issues.begin(), analysis.issues.end(),
                       [](const TranscriptionQualityIssue& issue) {
                           return issue.kind == TranscriptionQualityIssueKind::repeatedLoop;
                       });
}

QList<TranscriptionSegment>
segmentsOf(const std::vector<WhisperContext::TimestampedSegment>& timed) {
    QList<TranscriptionSegment> segments;
    segments.reserve(static_cast<qsizetype>(timed.size()));
    for (const auto& segment : timed) {
        // Only times and text go on; the probabilities have served their purpose once
        // withoutNoSpeech has run.
        segments.append({.start = segment.start, .end = segment.end, .text = segment.text});
    }
    return segments;
}

// Turns times counted from a window's start into times of the whole take: with a window at 240 s,
// a segment from 1.5 to 3 s becomes 241.5 to 243 s. The list is taken by value, so the caller's
// own stays as it was.
QList<TranscriptionSegment> shiftedBy(QList<TranscriptionSegment> segments, double seconds) {
    for (TranscriptionSegment& segment : segments) {
        segment.start += seconds;
        segment.end += seconds;
    }
    return segments;
}

// The verdict on a text taken as both the raw and the processed transcript.
QCoro::Task<TranscriptionQualityReport>
analyzeOffMainThread(QString text, std::optional<QString> language, double duration) {
    // Captures copies, so the worker does not reach into the caller's variables.
    const auto analysis = [text, language, duration] {
        return TranscriptionQualityAnalyzer::analyze(text, text, language, duration);
    };
    co_return co_await runOnWorkerThread(analysis);
}

// The payload of decoded text: trimmed, pruned of loops, judged once more,
// and reported together with what was found before pruning.
QCoro::Task<Payload> finishOffMainThread(QString text, std::optional<QString> detectedLanguage,
                                         std::optional<QString> requestedLanguage,
                                         TranscriptionQualityReport decodedReport,
                                         QList<TranscriptionSegment> segments, double duration) {
    const auto finish = [text, detectedLanguage, requestedLanguage, decodedReport, segments,
                         duration] {
        const TranscriptionLoopPruningResult pruning =
            TranscriptionLoopPruner::prune(text.trimmed());
        // Judges the pruned text, whereas decodedReport speaks of the text before pruning;
        // qualityReportAfterLoopPruning needs both to choose. The segments pass through unchanged.
        const TranscriptionQualityReport finalAnalysis = TranscriptionQualityAnalyzer::analyze(
            pruning.text, pruning.text, detectedLanguage ? detectedLanguage : requestedLanguage,
            duration);
        return Payload{
            .text = pruning.text,
            .detectedLanguage = detectedLanguage,
            .qualityReport = WhisperLocalEngine::qualityReportAfterLoopPruning(
                pruning, decodedReport, finalAnalysis),
            .segments = segments,
        };
    };
    co_return co_await runOnWorkerThread(finish);
}

QCoro::Task<WhisperTakeLevel> measureOffMainThread(std::span<const float> samples,
                                                   double sampleRate) {
    // Copies the view, not the audio, so the samples must outlive the wait.
    const auto measuring = [samples, sampleRate] {
        return WhisperTakeLevel::measure(samples, sampleRate);
    };
    co_return co_await runOnWorkerThread(measuring);
}

} // namespace

// A segment is dropped in two cases: it is doubted and also decoded with low confidence, or the
// take is steady and its first segment was doubted. With thresholds of 0.6 and -1.0, a segment at
// 0.8 and -1.4 goes, and one at 0.8 and -0.3 stays unless the take is steady. The comparisons are
// strict, so a value equal to its threshold does not count against the segment.
bool WhisperLocalSampleTranscriber::heardNoSpeech(const WhisperContext::TimestampedSegment& segment,
                                                  const WhisperContext::TimestampedSegment& first,
                                                  const WhisperTakeLevel& level,
                                                  const WhisperAdvancedParams& settings) {
    const bool doubted = segment.noSpeechProbability > settings.noSpeechThreshold;
    if (doubted && segment.averageLogProbability < settings.logprobThreshold) {
        return true;
    }
    // whisper.cpp carries the text of one 30 s window into the next, where
    // a word it invented for a steady noise then sounds certain: the first
    // window's doubt speaks for the whole steady take.
    return level.isSteady() && first.noSpeechProbability > settings.noSpeechThreshold;
}

WhisperContext::TranscriptionOutput
WhisperLocalSampleTranscriber::withoutNoSpeech(WhisperContext::TranscriptionOutput output,
                                               const WhisperTakeLevel& level,
                                               const WhisperAdvancedParams& settings) {
    if (output.segments.empty()) {
        return output;
    }
    // A copy, not a reference: erase_if moves kept segments forward while it runs, so the front
    // element may change before the later segments are compared with it.
    const WhisperContext::TimestampedSegment first = output.segments.front();
    const auto removed = std::erase_if(output.segments, [&](const auto& segment) {
        if (!heardNoSpeech(segment, first, level, settings)) {
            return false;
        }
        qCCritical(lcWhisperLocal,
                   "WhisperLocalEngine: left out a segment heard as no speech (no-speech "
                   "probability %.2f, mean log-probability %.2f, %.1f dB over the floor)",
                   static_cast<double>(segment.noSpeechProbability),
                   static_cast<double>(segment.averageLogProbability),
                   level.loudestDecibels - level.floorDecibels);
        return true;
    });
    // The decoder's own text is kept when nothing was dropped. Otherwise it is rebuilt from the
    // remaining segments, joined without a separator, so the spacing is whatever the segments
    // carry. With all of them gone the text is empty.
    if (removed > 0) {
        QString text;
        for (const auto& segment : output.segments) {
            text += segment.text;
        }
        output.text = text.trimmed();
    }
    return output;
}

// The decoder must outlive the transcriber. The stop token goes into each decode and is also
// checked between windows.
WhisperLocalSampleTranscriber::WhisperLocalSampleTranscriber(WhisperSampleDecoder& decoder,
                                                             std::stop_token stopToken)
    : decoder_(decoder), stopToken_(std::move(stopToken)) {}

// An explicit beam size wins over the model. A size of 5 stays 5 with the beam search factor; a
// size of 0 becomes automaticBeamSize for an accurate or max model, and stays 0 with the greedy
// factor for the others and for a model without a profile.
WhisperLocalSampleTranscriber::Effort
WhisperLocalSampleTranscriber::effort(const WhisperAdvancedParams& settings,
                                      const QString& modelID) {
    if (settings.beamSize >= 1) {
        return {settings.beamSize, beamSearchWatchdogMultiplier};
    }
    const std::optional<LocalModelProfile> profile = LocalModelProfile::profile(modelID);
    if (profile && (profile->id == LocalModelProfile::ID::accurate ||
                    profile->id == LocalModelProfile::ID::max)) {
        return {automaticBeamSize, beamSearchWatchdogMultiplier};
    }
    return {settings.beamSize, greedyWatchdogMultiplier};
}

// The allowance grows with the audio but never falls below the minimum: with a factor of 4, 60 s
// of audio asks for 240 s, while an empty buffer or a rate of zero gets just
// minimumWatchdogSeconds.
ContinuousClock::Duration WhisperLocalSampleTranscriber::watchdogTimeout(qint64 sampleCount,
                                                                         double sampleRate,
                                                                         double multiplier) {
    return ContinuousClock::durationFromSeconds(
        std::max(multiplier * secondsOf(sampleCount, sampleRate), minimumWatchdogSeconds));
}

QCoro::Task<WhisperLocalTranscriptionPayload> WhisperLocalSampleTranscriber::transcribeSamples(
    std::span<const float> samples, double sampleRate, std::optional<QString> language,
    WhisperAdvancedParams advanced, std::optional<TranscriptionReprocessProfile> reprocessProfile,
    QString modelID) {
    const Effort chosen = effort(advanced, modelID);
    // Written back so that the decodes below use the chosen size and not the one from the
    // settings.
    advanced.beamSize = chosen.beamSize;
    const qint64 sampleCount = sampleCountOf(samples);

    // Tested before the length, so a speech-aware profile decodes by regions even when the audio
    // is short.
    if (reprocessProfile &&
        reprocessProfile->segmentationPolicy == TranscriptionSegmentationPolicy::speechAwareVAD) {
        // Stays empty when there is nothing to plan. transcribeChunked then decodes no window and
        // returns an empty text.
        std::vector<WhisperChunkPlan> plan;
        if (sampleCount > 0 && sampleRate > 0) {
            const auto planning = [samples, sampleRate] {
                return WhisperChunkingSupport::speechAwareChunkPlan(samples, sampleRate,
                                                                    speechAwareConfiguration);
            };
            // This planner looks through the samples themselves, so it runs on a worker; chunkPlan
            // below needs only their count and rate and is called in place.
            plan = co_await runOnWorkerThread(planning);
        }
        qCCritical(lcWhisperLocal,
                   "WhisperLocalEngine: using speech-aware transcription plan with %lld "
                   "region(s), beamSize=%d",
                   static_cast<long long>(plan.size()), static_cast<int>(chosen.beamSize));
        co_return co_await transcribeChunked(samples, sampleRate, std::move(language),
                                             std::move(advanced), chosen.watchdogMultiplier,
                                             std::move(plan));
    }

    const double duration = secondsOf(sampleCount, sampleRate);
    if (WhisperChunkingSupport::shouldUseChunking(sampleCount, sampleRate)) {
        qCCritical(lcWhisperLocal,
                   "WhisperLocalEngine: long audio (%fs), using chunked transcription, "
                   "beamSize=%d",
                   duration, static_cast<int>(chosen.beamSize));
        co_return co_await transcribeChunked(
            samples, sampleRate, std::move(language), std::move(advanced),
            chosen.watchdogMultiplier, WhisperChunkingSupport::chunkPlan(sampleCount, sampleRate));
    }

    qCCritical(lcWhisperLocal, "WhisperLocalEngine: short dictation (%fs), beamSize=%d", duration,
               static_cast<int>(chosen.beamSize));
    co_return co_await transcribeWithLoopGuard(samples, sampleRate, std::move(language),
                                               std::move(advanced), chosen.watchdogMultiplier);
}

// Decodes one stretch of audio, be it a whole short take or one window, and repeats the decode at
// most once. A loop that survives the retry is left to the pruning in finishOffMainThread.
QCoro::Task<WhisperLocalTranscriptionPayload>
WhisperLocalSampleTranscriber::transcribeWithLoopGuard(std::span<const float> samples,
                                                       double sampleRate,
                                                       std::optional<QString> language,
                                                       WhisperAdvancedParams advanced,
                                                       double watchdogMultiplier) {
    const qint64 sampleCount = sampleCountOf(samples);
    const double duration = secondsOf(sampleCount, sampleRate);
    // Given in full to each decode, so a stretch that is retried may take up to twice this long.
    const ContinuousClock::Duration timeout =
        watchdogTimeout(sampleCount, sampleRate, watchdogMultiplier);
    // Refers to language rather than copying it, so language must not be moved from while this is
    // in use; the decodes below pass it by copy for the same reason.
    const auto languageOf = [&language](const WhisperContext::TranscriptionOutput& decoded) {
        return decoded.detectedLanguage ? decoded.detectedLanguage : language;
    };

    // Silence is not decoded: whisper.cpp would invent words for it.
    const WhisperTakeLevel level = co_await measureOffMainThread(samples, sampleRate);
    if (level.isSilent()) {
        qCCritical(lcWhisperLocal,
                   "WhisperLocalEngine: silence (loudest %.1f dBFS), nothing to decode",
                   level.loudestDecibels);
        // Returned with no language and a good report, so that in a chunked take a silent window
        // affects neither the language nor the quality found by the others.
        co_return Payload{.text = {},
                          .detectedLanguage = std::nullopt,
                          .qualityReport = TranscriptionQualityReport::good(),
                          .segments = {}};
    }

    // A prompt makes whisper.cpp sure of speech it hears nowhere, and in a
    // take of one steady sound there is no word for a prompt to spell.
    if (level.isSteady() && advanced.initialPrompt) {
        qCCritical(lcWhisperLocal,
                   "WhisperLocalEngine: steady sound (%.1f dB over its floor), decoding without "
                   "the prompt",
                   level.loudestDecibels - level.floorDecibels);
        // Changes this call's copy of the settings alone: the retry inherits the missing prompt,
        // while other windows of the same take keep theirs.
        advanced.initialPrompt = std::nullopt;
    }
    WhisperContext::TranscriptionOutput decoded =
        co_await decoder_.decode(samples, language, advanced, timeout, stopToken_);
    // Filtered before the analysis, so invented words are not judged and cannot set off a retry.
    WhisperContext::TranscriptionOutput output =
        withoutNoSpeech(std::move(decoded), level, advanced);
    TranscriptionQualityReport analysis =
        co_await analyzeOffMainThread(output.text, languageOf(output), duration);

    if (isRepeatedLoop(analysis)) {
        qCCritical(lcWhisperLocal, "WhisperLocalEngine: repeated-loop output detected; retrying "
                                   "once with bumped temperature");
        WhisperAdvancedParams retry = advanced;
        // Raises the temperature to the minimum but never lowers it: a setting already above that
        // is kept.
        if (retry.temperature <= loopRetryMinimumTemperature) {
            retry.temperature = loopRetryMinimumTemperature;
        }
        // Keeps earlier decoded text from prompting the decoder, by which a repeated phrase could
        // carry itself on.
        retry.noContext = true;
        WhisperContext::TranscriptionOutput redecoded =
            co_await decoder_.decode(samples, language, retry, timeout, stopToken_);
        WhisperContext::TranscriptionOutput retried =
            withoutNoSpeech(std::move(redecoded), level, retry);
        // Has to come before output is overwritten, or the language found by the first decode
        // would be lost.
        if (!retried.detectedLanguage) {
            retried.detectedLanguage = output.detectedLanguage;
        }
        output = std::move(retried);
        // The first analysis described the discarded text, and this value is what
        // finishOffMainThread receives as the report before pruning.
        analysis = co_await analyzeOffMainThread(output.text, languageOf(output), duration);
    }

    co_return co_await finishOffMainThread(output.text, output.detectedLanguage, language, analysis,
                                           segmentsOf(output.segments), duration);
}

// Decodes the windows one after another, in plan order, and folds each into the text and segments
// so far. A window that times out costs only its own stretch, and the merged text is pruned and
// judged once more as a whole.
QCoro::Task<WhisperLocalTranscriptionPayload> WhisperLocalSampleTranscriber::transcribeChunked(
    std::span<const float> samples, double sampleRate, std::optional<QString> language,
    WhisperAdvancedParams advanced, double watchdogMultiplier, std::vector<WhisperChunkPlan> plan) {
    QString text;
    QList<TranscriptionSegment> segments;
    std::optional<QString> detectedLanguage;
    TranscriptionQualityReport windowReport = TranscriptionQualityReport::good();
    int abortedWindows = 0;

    const qint64 sampleCount = sampleCountOf(samples);
    for (std::size_t index = 0; index < plan.size(); ++index) {
        CancellationError::throwIfStopRequested(stopToken_);

        // Kept inside the samples even should a plan reach past them.
        const qint64 offset = std::clamp<qint64>(plan[index].offsetSamples, 0, sampleCount);
        // Limited by what remains after the clamped offset: of 1000 samples, a plan of 200 from
        // 900 becomes 100, and one starting at 1200 becomes an empty window at 1000. subspan does
        // not check its bounds.
        const qint64 length =
            std::clamp<qint64>(plan[index].lengthSamples, 0, sampleCount - offset);
        const double offsetSeconds = secondsOf(offset, sampleRate);
        qCCritical(lcWhisperLocal, "WhisperLocalEngine: chunk %lld — offset=%fs, duration=%fs",
                   static_cast<long long>(index), offsetSeconds, secondsOf(length, sampleRate));

        // Still empty after the try block means that the window was aborted.
        std::optional<Payload> window;
        try {
            window = co_await transcribeWithLoopGuard(
                samples.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)),
                sampleRate, language, advanced, watchdogMultiplier);
        } catch (const WhisperError& error) {
            // Other kinds of WhisperError end the whole task, since they do not stand for a single
            // slow window.
            if (error.errorCase() != WhisperError::Case::aborted) {
                throw;
            }
        }
        if (!window) {
            ++abortedWindows;
            qCCritical(lcWhisperLocal,
                       "WhisperLocalEngine: chunk %lld aborted (timeout) — continuing with "
                       "remaining chunks",
                       static_cast<long long>(index));
            continue;
        }

        // The first window that names a language settles it for the whole take.
        if (!detectedLanguage) {
            detectedLanguage = window->detectedLanguage;
        }
        // A window that heard nothing says nothing about the quality of the
        // text the others heard.
        if (windowReport.state == TranscriptQualityState::good && !window->text.isEmpty()) {
            windowReport = window->qualityReport;
        }

        if (!window->segments.isEmpty()) {
            // The window's times are shifted before merging, because the segments gathered so far
            // already count from the start of the take.
            WhisperChunkingSupport::MergedTranscription merged =
                WhisperChunkingSupport::mergeChunkedTranscription(
                    segments, shiftedBy(window->segments, offsetSeconds), offsetSeconds,
                    mergeOverlapSeconds);
            text = std::move(merged.text);
            segments = std::move(merged.segments);
        } else if (!window->text.isEmpty()) {
            // Without segments there are no times to align by, so the overlap is resolved on the
            // text alone.
            text = text.isEmpty()
                       ? window->text
                       : WhisperChunkingSupport::mergeOverlappingText(text, window->text);
        }
    }

    // Tells a timeout from silence: with one window aborted and two silent the take fails as
    // aborted, while three silent windows return an empty text. Any text that was heard is
    // returned despite aborted windows.
    if (text.isEmpty() && abortedWindows > 0) {
        throw WhisperError(WhisperError::Case::aborted);
    }
    // Judged against the length of the whole take, including stretches that no window covered or
    // that were aborted.
    co_return co_await finishOffMainThread(text, detectedLanguage, language, windowReport, segments,
                                           secondsOf(sampleCount, sampleRate));
}

} // namespace velmora
