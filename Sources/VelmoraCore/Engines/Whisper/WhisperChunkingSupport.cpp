/*
 * Cuts a recording into decoding windows and joins the results that come back for them.
 * transcriptionPlan() picks one whole window, fixed overlapping windows or windows placed on
 * speech; the speech path measures frame levels, groups loud frames into regions, drops short
 * ones, then pads, merges and splits the rest. Neighbouring windows may share audio, so the two
 * merge functions remove what was decoded twice, one by matching words and the other by a cut in
 * time. No function keeps state between calls.
 */
#include "WhisperChunkingSupport.h"

#include "VelmoraCore/Engines/Quality/TranscriptWordNormalization.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::WhisperChunkingSupport {

namespace {

// Bounds the search at the seam, so the number of lengths tried does not grow with the transcript.
constexpr qsizetype maximumOverlapWords = 20;
// One equal word is not taken as an overlap, since a common word can end one text and begin the
// next by chance.
constexpr qsizetype shortestExactOverlap = 2;
// With one mismatch allowed, a length of three still requires two words to agree.
constexpr qsizetype shortestFuzzyOverlap = 3;
constexpr qsizetype fuzzyOverlapAllowedMismatches = 1;

// Half-open: end is the index after the last sample, so end - start is the length and ranges that
// touch have equal end and start.
struct SampleRange {
    qint64 start = 0;
    qint64 end = 0;
};

// A duration in whole samples, the product truncated toward zero.
qint64 samplesIn(double sampleRate, double seconds) {
    // A duration shorter than one sample gives 0 and a negative one can give a negative count, so
    // callers apply their own lower bound.
    return static_cast<qint64>(sampleRate * seconds);
}

struct FrameEnergy {
    float sumOfSquares = 0.0F;
    float peak = 0.0F;
};

// Four floats handled as one (SSE on x86-64, NEON on arm64), whatever the
// optimisation level the library is built with.
using FloatLanes = float __attribute__((vector_size(16)));
constexpr qint64 floatsPerLanes = 4;

// Running sum of squares and peak magnitude of four lanes.
struct LaneAccumulator {
    FloatLanes sumOfSquares = {};
    FloatLanes peak = {};

    void add(const float* samples) {
        FloatLanes lanes;
        // The samples are only guaranteed float alignment, while FloatLanes expects 16 bytes;
        // memcpy loads them without that requirement.
        std::memcpy(&lanes, samples, sizeof lanes);
        sumOfSquares += lanes * lanes;
        // Comparing vectors yields a mask for each lane, so the conditional picks lane by lane: a
        // lane holding -0.5 becomes 0.5 while its neighbour holding 0.2 stays.
        const FloatLanes magnitude = lanes > -lanes ? lanes : -lanes;
        peak = magnitude > peak ? magnitude : peak;
    }

    void addTo(FrameEnergy& energy) const {
        for (qint64 lane = 0; lane < floatsPerLanes; ++lane) {
            energy.sumOfSquares += sumOfSquares[lane];
            energy.peak = std::max(energy.peak, peak[lane]);
        }
    }
};

// Sum of squares and largest magnitude of one frame, in single precision,
// over sixteen independent lanes (summation order is free).
FrameEnergy measureFrame(const float* samples, qint64 count) {
    constexpr qint64 step = 4 * floatsPerLanes;
    LaneAccumulator first;
    LaneAccumulator second;
    LaneAccumulator third;
    LaneAccumulator fourth;
    qint64 index = 0;
    // Only full blocks of sixteen are read here, which keeps every load inside the frame. A frame
    // of 40 samples takes two blocks and leaves 8 for the scalar loop below, which also handles a
    // whole frame shorter than sixteen.
    for (; index + step <= count; index += step) {
        first.add(samples + index);
        second.add(samples + index + floatsPerLanes);
        third.add(samples + index + 2 * floatsPerLanes);
        fourth.add(samples + index + 3 * floatsPerLanes);
    }
    FrameEnergy energy;
    for (const auto* accumulator : {&first, &second, &third, &fourth}) {
        accumulator->addTo(energy);
    }
    for (; index < count; ++index) {
        const float sample = samples[index];
        energy.sumOfSquares += sample * sample;
        energy.peak = std::max(energy.peak, std::fabs(sample));
    }
    return energy;
}

struct FrameLevels {
    // Root mean square of each frame, in frame order.
    std::vector<float> levels;
    // Largest absolute sample of the whole recording.
    float peak = 0.0F;
};

// One pass over the samples gives every frame's level and the overall peak;
// which frames are active is decided once the peak is known.
FrameLevels measureFrames(std::span<const float> samples, qint64 frameLength) {
    const auto total = static_cast<qint64>(samples.size());
    FrameLevels result;
    // Rounded up to count a partial last frame: 1000 samples in frames of 480 make 3.
    result.levels.reserve(static_cast<size_t>((total + frameLength - 1) / frameLength));
    for (qint64 start = 0; start < total; start += frameLength) {
        const qint64 length = std::min(frameLength, total - start);
        const FrameEnergy energy = measureFrame(samples.data() + start, length);
        // Divides by the frame's own length, so a short last frame has a level comparable with the
        // others.
        result.levels.push_back(
            std::sqrt(energy.sumOfSquares / static_cast<float>(std::max<qint64>(length, 1))));
        result.peak = std::max(result.peak, energy.peak);
    }
    return result;
}

// Joins ranges whose gap to the region before is at most the bridged gap.
std::vector<SampleRange> mergeActiveRanges(const std::vector<SampleRange>& ranges,
                                           qint64 maximumSilenceGapSamples) {
    std::vector<SampleRange> regions;
    for (const auto& range : ranges) {
        // Only the last region is compared, so the ranges must arrive in ascending order. With a
        // limit of 480, {0, 480} and {960, 1440} have a gap of exactly 480 and become {0, 1440}.
        if (!regions.empty() && range.start - regions.back().end <= maximumSilenceGapSamples) {
            regions.back().end = std::max(regions.back().end, range.end);
        } else {
            regions.push_back(range);
        }
    }
    return regions;
}

// Merges windows that overlap or touch the window before.
std::vector<WhisperChunkPlan> collapseOverlappingPlans(const std::vector<WhisperChunkPlan>& plans) {
    std::vector<WhisperChunkPlan> collapsed;
    for (const auto& plan : plans) {
        if (!collapsed.empty()) {
            auto& current = collapsed.back();
            const qint64 currentEnd = current.offsetSamples + current.lengthSamples;
            // Relies on ascending offsets. A window at 0 of length 1000 and one at 900 of length
            // 600 become one at 0 of length 1500; the maximum keeps a window that lies inside the
            // current one from shortening it.
            if (plan.offsetSamples <= currentEnd) {
                const qint64 end = std::max(currentEnd, plan.offsetSamples + plan.lengthSamples);
                current.lengthSamples = end - current.offsetSamples;
                continue;
            }
        }
        collapsed.push_back(plan);
    }
    return collapsed;
}

// Cuts a window longer than the maximum into overlapping pieces.
std::vector<WhisperChunkPlan>
splitIfNeeded(const WhisperChunkPlan& plan, double sampleRate,
              const WhisperSpeechChunkingConfiguration& configuration) {
    const qint64 maximumChunk = samplesIn(sampleRate, configuration.maximumChunkDuration);
    const qint64 length = plan.lengthSamples;
    // A maximum below one sample is treated as pieces of one sample, so only a window of at most
    // one sample is returned whole in that case.
    if ((maximumChunk >= 1 && length <= maximumChunk) || (maximumChunk < 1 && length <= 1)) {
        return {plan};
    }
    const qint64 pieceLength = maximumChunk >= 1 ? maximumChunk : 1;
    const qint64 overlap =
        std::max<qint64>(samplesIn(sampleRate, configuration.overlapDuration), 0);
    // An overlap as long as the piece would give a step of 0 and an endless loop, hence at least
    // one sample of progress.
    const qint64 step = std::max<qint64>(pieceLength - overlap, 1);
    const qint64 windowEnd = plan.offsetSamples + length;

    std::vector<WhisperChunkPlan> pieces;
    for (qint64 start = plan.offsetSamples; start < windowEnd; start += step) {
        const qint64 end = std::min(start + pieceLength, windowEnd);
        pieces.push_back({start, end - start});
        // Without this stop, an extra piece inside the overlap could follow. A window of 1000 with
        // pieces of 600 and an overlap of 200 gives 0–600 and 400–1000; a start at 800 would only
        // repeat the last 200 samples.
        if (end >= windowEnd) {
            break;
        }
    }
    return pieces;
}

QStringList spaceSeparatedWords(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::optional<QString> normalizedToken(const QString& word) {
    QString token = TranscriptWordNormalization::alphanumericLowercased(word);
    if (token.isEmpty()) {
        return std::nullopt;
    }
    return token;
}

// Both lists have the same length, and equal indices hold the words that are compared with each
// other.
struct OverlapTokens {
    QStringList previous;
    QStringList current;
};

// The tokens of the last overlapLength previous words and the first
// overlapLength current words, or nothing when any of them is only
// punctuation.
std::optional<OverlapTokens> normalizedOverlap(const QStringList& prevWords,
                                               const QStringList& currWords,
                                               qsizetype overlapLength) {
    OverlapTokens overlap;
    for (qsizetype index = 0; index < overlapLength; ++index) {
        // Aligns the end of one text with the start of the other: with 10 previous words and a
        // length of 3, words 7, 8 and 9 meet words 0, 1 and 2. The length must not exceed either
        // word count, which mergeOverlappingText() ensures.
        const auto previousToken =
            normalizedToken(prevWords.at(prevWords.size() - overlapLength + index));
        const auto currentToken = normalizedToken(currWords.at(index));
        if (!previousToken || !currentToken) {
            return std::nullopt;
        }
        overlap.previous.append(*previousToken);
        overlap.current.append(*currentToken);
    }
    return overlap;
}

// Compares by position, so a word inserted or dropped inside the overlap shifts those after it and
// can count as several mismatches.
qsizetype mismatchCount(const OverlapTokens& overlap) {
    qsizetype mismatches = 0;
    for (qsizetype index = 0; index < overlap.previous.size(); ++index) {
        if (overlap.previous.at(index) != overlap.current.at(index)) {
            ++mismatches;
        }
    }
    return mismatches;
}

// The previous text is kept as it is, so the shared words keep its spelling and punctuation, and
// only the words after the overlap are added.
QString joinRemainder(const QString& previous, const QStringList& currWords,
                      qsizetype overlapLength) {
    const QString remainder = currWords.mid(overlapLength).join(QLatin1Char(' '));
    if (remainder.isEmpty()) {
        return previous;
    }
    return previous + QLatin1Char(' ') + remainder;
}

// Segment texts trimmed, empty ones skipped, joined with single spaces.
QString segmentsText(const QList<TranscriptionSegment>& segments) {
    QStringList texts;
    for (const auto& segment : segments) {
        const QString text = segment.text.trimmed();
        if (!text.isEmpty()) {
            texts.append(text);
        }
    }
    return texts.join(QLatin1Char(' ')).trimmed();
}

// Gives a segment that straddles the cut to one side as a whole, rather than dividing its text.
double midpoint(const TranscriptionSegment& segment) {
    return (segment.start + segment.end) / 2.0;
}

} // namespace

// A recording exactly as long as the threshold is not chunked; transcriptionPlan() applies the
// same strict comparison.
bool shouldUseChunking(qint64 sampleCount, double sampleRate) {
    return sampleCount >= 1 && sampleRate > 0 &&
           static_cast<double>(sampleCount) / sampleRate > chunkThreshold;
}

std::vector<WhisperChunkPlan> chunkPlan(qint64 sampleCount, double sampleRate) {
    if (sampleCount < 1 || sampleRate <= 0) {
        return {};
    }
    // At least one sample per window, so no rate yields empty windows.
    const qint64 chunk = std::max<qint64>(static_cast<qint64>(sampleRate * chunkDuration), 1);
    const qint64 overlap = static_cast<qint64>(sampleRate * overlapDuration);
    // At least one sample of progress, even if the overlap reaches the chunk length. With a chunk
    // of 600, an overlap of 200 and 1000 samples, the windows are 0–600, 400–1000 and 800–1000.
    const qint64 step = std::max<qint64>(chunk - overlap, 1);
    std::vector<WhisperChunkPlan> plan;
    for (qint64 start = 0; start < sampleCount; start += step) {
        plan.push_back({start, std::min(start + chunk, sampleCount) - start});
    }
    return plan;
}

std::vector<WhisperChunkPlan>
speechAwareChunkPlan(std::span<const float> samples, double sampleRate,
                     const WhisperSpeechChunkingConfiguration& configuration) {
    const auto total = static_cast<qint64>(samples.size());
    if (total == 0 || sampleRate <= 0) {
        return {};
    }
    // A frame of 0 samples would keep the loop in measureFrames() from advancing.
    const qint64 frameLength =
        std::max<qint64>(samplesIn(sampleRate, configuration.frameDuration), 1);
    const FrameLevels frames = measureFrames(samples, frameLength);
    // A recording whose loudest sample stays under the minimum gets an empty plan, so callers must
    // expect no windows even for non-empty audio.
    if (configuration.minimumAmplitude > frames.peak) {
        return {};
    }
    const qint64 minimumSpeech =
        std::max<qint64>(samplesIn(sampleRate, configuration.minimumSpeechDuration), 1);
    const qint64 maximumGap =
        std::max<qint64>(samplesIn(sampleRate, configuration.maximumSilenceGap), 0);
    const qint64 padding =
        std::max<qint64>(samplesIn(sampleRate, configuration.paddingDuration), 0);
    // Follows the recording's loudness but never falls below the minimum. With a minimum of 0.01
    // and a relative threshold of 0.1, a peak of 0.5 gives 0.05, while a peak of 0.05 would give
    // 0.005 and so uses 0.01.
    const float threshold =
        std::max(configuration.minimumAmplitude, frames.peak * configuration.relativePeakThreshold);

    // Runs of consecutive active frames are recorded as one range; they would
    // merge into one region anyway.
    std::vector<SampleRange> activeRanges;
    for (size_t frame = 0; frame < frames.levels.size(); ++frame) {
        if (frames.levels[frame] < threshold) {
            continue;
        }
        const qint64 start = static_cast<qint64>(frame) * frameLength;
        const qint64 end = std::min(start + frameLength, total);
        if (!activeRanges.empty() && activeRanges.back().end == start) {
            activeRanges.back().end = end;
        } else {
            activeRanges.push_back({start, end});
        }
    }
    if (activeRanges.empty()) {
        return {};
    }

    std::vector<WhisperChunkPlan> padded;
    for (const auto& region : mergeActiveRanges(activeRanges, maximumGap)) {
        // Measured before padding, which would otherwise lift a brief click over the minimum.
        // Silence bridged inside the region does count towards its length.
        if (region.end - region.start < minimumSpeech) {
            continue;
        }
        const qint64 start = std::max<qint64>(region.start - padding, 0);
        const qint64 end = std::min(region.end + padding, total);
        if (end > start) {
            padded.push_back({start, end - start});
        }
    }

    std::vector<WhisperChunkPlan> plan;
    // Padding can make neighbouring regions overlap, so they are merged first. Splitting has to
    // come last: its pieces overlap on purpose and would be merged back into one window.
    for (const auto& window : collapseOverlappingPlans(padded)) {
        const auto pieces = splitIfNeeded(window, sampleRate, configuration);
        plan.insert(plan.end(), pieces.begin(), pieces.end());
    }
    return plan;
}

std::vector<WhisperChunkPlan>
transcriptionPlan(std::span<const float> samples, double sampleRate,
                  const std::optional<TranscriptionReprocessProfile>& reprocessProfile,
                  const WhisperSpeechChunkingConfiguration& speechConfiguration) {
    const auto total = static_cast<qint64>(samples.size());
    if (total == 0 || sampleRate <= 0) {
        return {};
    }
    // The profile takes precedence over the length, so even a short recording is planned by speech
    // and may yield no window. On the other paths a silent recording is still decoded.
    if (reprocessProfile &&
        reprocessProfile->segmentationPolicy == TranscriptionSegmentationPolicy::speechAwareVAD) {
        return speechAwareChunkPlan(samples, sampleRate, speechConfiguration);
    }
    if (static_cast<double>(total) / sampleRate > chunkThreshold) {
        return chunkPlan(total, sampleRate);
    }
    return {{0, total}};
}

QString mergeOverlappingText(const QString& previous, const QString& current) {
    const QStringList prevWords = spaceSeparatedWords(previous);
    const QStringList currWords = spaceSeparatedWords(current);
    const qsizetype maximumOverlap =
        std::min({prevWords.size(), currWords.size(), maximumOverlapWords});

    // The longest overlap wins. "we went to the old house" and "The old house, was empty" match at
    // length 3, giving "we went to the old house was empty".
    for (qsizetype length = maximumOverlap; length >= shortestExactOverlap; --length) {
        const auto overlap = normalizedOverlap(prevWords, currWords, length);
        if (overlap && overlap->previous == overlap->current) {
            return joinRemainder(previous, currWords, length);
        }
    }
    // Runs only after every exact length has failed, so a short exact match beats a longer
    // approximate one. "open the red door" and "the bread door again" differ in one of three words
    // and give "open the red door again".
    for (qsizetype length = maximumOverlap; length >= shortestFuzzyOverlap; --length) {
        const auto overlap = normalizedOverlap(prevWords, currWords, length);
        if (overlap && mismatchCount(*overlap) <= fuzzyOverlapAllowedMismatches) {
            return joinRemainder(previous, currWords, length);
        }
    }
    // With no overlap recognised, all the words are kept, so a missed match shows up as repeated
    // words rather than lost ones.
    return previous + QLatin1Char(' ') + current.trimmed();
}

MergedTranscription mergeChunkedTranscription(const QList<TranscriptionSegment>& previous,
                                              const QList<TranscriptionSegment>& current,
                                              double overlapStart, double overlapDuration) {
    QList<TranscriptionSegment> merged;
    if (previous.empty()) {
        merged = current;
    } else if (current.empty()) {
        merged = previous;
    } else {
        // Takes the latest end rather than the last segment's, so the list need not be ordered by
        // end time. It is not empty in this branch, so the iterator can be dereferenced.
        const double previousEnd =
            std::max_element(previous.begin(), previous.end(), [](const auto& a, const auto& b) {
                return a.end < b.end;
            })->end;
        // No previous segment reaches into the overlap, so there is nothing to cut and every
        // segment of both lists is kept.
        if (overlapStart >= previousEnd) {
            merged = previous + current;
        } else {
            // Cuts in the middle of the overlap; both lists and overlapStart must share one time
            // base. An overlap from 28 lasting 4 cuts at 30: a previous segment 27–31 (midpoint
            // 29) stays, a current one 28–31 (29.5) is dropped and a current one 29–32 (30.5)
            // stays. A midpoint exactly on the cut is taken from the current list only.
            const double cut = overlapStart + 0.5 * overlapDuration;
            std::copy_if(previous.begin(), previous.end(), std::back_inserter(merged),
                         [cut](const auto& segment) { return midpoint(segment) < cut; });
            std::copy_if(current.begin(), current.end(), std::back_inserter(merged),
                         [cut](const auto& segment) { return midpoint(segment) >= cut; });
        }
    }
    // Braced initialisers are evaluated from left to right, so the text is built before the list
    // is moved from; the order of the two matters.
    return {segmentsText(merged), std::move(merged)};
}

} // namespace velmora::WhisperChunkingSupport
