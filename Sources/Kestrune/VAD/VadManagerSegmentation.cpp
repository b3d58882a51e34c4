// Speech regions of a whole signal from the detector's chunk probabilities.

#include "VadManager.h"

#include <algorithm>
#include <limits>

namespace kestrune {

namespace {

using Range = std::pair<std::int64_t, std::int64_t>;

// A silence inside speech that may serve as the point where a region too
// long is split.
struct CandidateSilence {
    // First sample of the chunk in which the silence began.
    std::int64_t start = 0;
    // Samples from there to the chunk in which speech came back.
    std::int64_t duration = 0;
    float minProbability = 1.0f;
};

// a + b for b >= 0, held at the largest value instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    // Compares without forming the sum, which could overflow. A negative b would make the
    // subtraction itself overflow.
    return a > std::numeric_limits<std::int64_t>::max() - b
               ? std::numeric_limits<std::int64_t>::max()
               : a + b;
}

// Among the silences that went low enough, the first of the longest; without
// one, the first of the longest overall or the most recent, as configured.
CandidateSilence splitPoint(const std::vector<CandidateSilence>& candidates,
                            const VadSegmentationConfig& config) {
    // The strict comparison keeps the earliest of equally long silences. The result is null when
    // no candidate is accepted.
    const auto firstLongest = [&](const auto& accepts) {
        const CandidateSilence* best = nullptr;
        for (const CandidateSilence& candidate : candidates) {
            if (accepts(candidate) && (best == nullptr || candidate.duration > best->duration)) {
                best = &candidate;
            }
        }
        return best;
    };
    if (const CandidateSilence* quiet = firstLongest([&](const CandidateSilence& candidate) {
            return candidate.minProbability <= config.silenceThresholdForSplit();
        })) {
        return *quiet;
    }
    if (config.useMaxPossibleSilenceAtMaxSpeech()) {
        // This dereference, like back() below, needs at least one candidate; the caller splits
        // only when the list is not empty.
        return *firstLongest([](const CandidateSilence&) { return true; });
    }
    return candidates.back();
}

// Widens each range by the padding without letting neighbours overlap. Each gap is measured
// between edges that are not yet padded, because a step changes just the two edges around its own
// gap.
void applyPadding(std::vector<Range>& ranges, std::int64_t padding, std::int64_t length) {
    if (ranges.empty()) {
        return;
    }
    ranges.front().first = std::max<std::int64_t>(ranges.front().first - padding, 0);
    for (std::size_t index = 0; index + 1 < ranges.size(); ++index) {
        Range& current = ranges[index];
        Range& next = ranges[index + 1];
        const std::int64_t gap = next.first - current.second;
        // gap < 2 * padding, without forming 2 * padding.
        if (gap < padding || gap - padding < padding) {
            // The neighbours share a gap too small for both paddings: with padding 3000 and a gap
            // of 4096, both move 2048 and meet. With padding 1600 they keep 896 samples between
            // them.
            const std::int64_t half = gap / 2;
            current.second = std::min(current.second + half, length);
            next.first = std::max<std::int64_t>(next.first - half, 0);
        } else {
            current.second = std::min(saturatingAdd(current.second, padding), length);
            next.first = std::max<std::int64_t>(next.first - padding, 0);
        }
    }
    ranges.back().second = std::min(saturatingAdd(ranges.back().second, padding), length);
    // Ranges that lie beyond the end of the audio become empty when clamped and are dropped.
    std::vector<Range> clamped;
    for (Range range : ranges) {
        range.first = std::max<std::int64_t>(std::min(range.first, length), 0);
        range.second = std::max(std::min(range.second, length), range.first);
        if (range.first < range.second) {
            clamped.push_back(range);
        }
    }
    ranges = std::move(clamped);
}

} // namespace

// Walks the chunks as a state machine with two thresholds. Speech opens a region at the upper one,
// and a silence begins below the lower one; a value in between does neither, and it does not end a
// silence under way. A region closes after a long enough silence, or is split when it exceeds the
// maximum length. Padding comes last, so it cannot help a short region reach the minimum length.
std::vector<std::pair<std::int64_t, std::int64_t>>
VadManager::detectSpeechSampleRanges(const std::vector<float>& probabilities,
                                     std::int64_t audioLengthSamples, float threshold,
                                     const VadSegmentationConfig& config) {
    std::vector<Range> output;
    if (probabilities.empty()) {
        return output;
    }
    const float speechThreshold = threshold;
    const float silenceThreshold = config.effectiveNegativeThreshold(threshold);
    const std::int64_t minSpeech = config.minSpeechSamples();
    const std::int64_t minSilence = config.minSilenceSamples();
    const std::int64_t splitMinimum = config.splitCandidateMinimumSamples();
    const std::optional<std::int64_t> maxSpeech = config.maxSpeechSamples();
    const std::int64_t length = audioLengthSamples;

    bool triggered = false;
    std::int64_t start = 0;
    // The silence under way inside speech: where it began and its lowest
    // probability (set and cleared together).
    bool inSilence = false;
    std::int64_t tempEnd = 0;
    float minProb = 1.0f;
    std::vector<CandidateSilence> candidates;

    const auto emit = [&](std::int64_t from, std::int64_t to) {
        if (from < to && to - from >= minSpeech) {
            output.emplace_back(from, std::min(to, length));
        }
    };
    const auto reset = [&] {
        inSilence = false;
        tempEnd = 0;
        minProb = 1.0f;
    };

    for (std::size_t index = 0; index < probabilities.size(); ++index) {
        // Positions are the first sample of a chunk: index 3 is sample 12288.
        const auto cur = static_cast<std::int64_t>(index * chunkSize);
        const float probability = probabilities[index];
        // A probability that is not a number is neither speech nor silence.
        const bool isSpeech = probability >= speechThreshold;
        const bool isSilence = probability < silenceThreshold;

        if (isSpeech) {
            // Speech has returned, so the silence is complete. It is remembered as a possible
            // split point if it was long enough; the region itself goes on.
            if (inSilence && cur - tempEnd > splitMinimum) {
                candidates.push_back({tempEnd, cur - tempEnd, minProb});
            }
            reset();
            if (!triggered) {
                triggered = true;
                start = cur;
                continue;
            }
        } else if (!triggered) {
            continue;
        }

        if (maxSpeech && cur - start > *maxSpeech) {
            // With no silence to split at, the region is cut at the current chunk, and a new one
            // can begin with the following chunk at the earliest.
            if (candidates.empty()) {
                emit(start, cur);
                triggered = false;
                reset();
                continue;
            }
            // The split leaves the silence out of both parts: for a region from 0 with a silence
            // of 8192 samples at 40960, the first part is 0 to 40960 and the next starts at 49152.
            const CandidateSilence chosen = splitPoint(candidates, config);
            emit(start, chosen.start);
            // The other candidates go too, since they were collected for the region just ended.
            candidates.clear();
            const std::int64_t nextStart = chosen.start + chosen.duration;
            // Happens when the chosen silence ended at this very chunk, so there is no speech
            // after it yet to carry on as a region.
            if (nextStart >= cur) {
                triggered = false;
                reset();
                continue;
            }
            start = nextStart;
            if (!isSilence) {
                reset();
                continue;
            }
            // The new region is in silence already. The silence counts from this chunk, even if it
            // began earlier, and then goes through the minimum test below.
            inSilence = true;
            tempEnd = cur;
            minProb = probability;
        } else {
            if (!isSilence) {
                continue;
            }
            if (!inSilence) {
                inSilence = true;
                tempEnd = cur;
                minProb = probability;
            }
            minProb = std::min(probability, minProb);
        }

        // With a minimum of 12000, a silence that began at 40960 is still too short at 49152 (8192
        // samples) and closes the region at 53248 (12288 samples).
        if (cur - tempEnd < minSilence) {
            continue;
        }
        // The region ends where the silence began, not at the chunk that confirmed it.
        emit(start, tempEnd);
        triggered = false;
        reset();
        candidates.clear();
    }

    // Speech still open at the end runs to the last sample, including a final silence that was too
    // short to close it.
    if (triggered && start < length && length - start >= minSpeech) {
        output.emplace_back(start, length);
    }
    applyPadding(output, config.paddingSamples(), length);
    return output;
}

// Takes no lock: it reads the given results and the constant config_, not the model.
std::vector<VadSegment> VadManager::segmentSpeech(const std::vector<VadResult>& results,
                                                  std::int64_t totalSamples,
                                                  const VadSegmentationConfig& config) const {
    std::vector<VadSegment> segments;
    if (results.empty() || totalSamples < 1) {
        return segments;
    }
    std::vector<float> probabilities;
    probabilities.reserve(results.size());
    for (const VadResult& result : results) {
        probabilities.push_back(result.probability);
    }
    const float threshold = config.speechThreshold(config_.defaultThreshold);
    for (auto [start, end] :
         detectSpeechSampleRanges(probabilities, totalSamples, threshold, config)) {
        // Keeps 0 <= start <= end <= totalSamples before the conversion to seconds; sample 40960
        // becomes 2.56 s.
        start = std::clamp<std::int64_t>(start, 0, totalSamples);
        end = std::clamp<std::int64_t>(end, start, totalSamples);
        segments.push_back(
            {static_cast<double>(start) / sampleRate, static_cast<double>(end) / sampleRate});
    }
    return segments;
}

std::vector<VadSegment> VadManager::segmentSpeech(std::span<const float> samples,
                                                  const VadSegmentationConfig& config) {
    const std::vector<VadResult> results = processAudioSamples(samples);
    return segmentSpeech(results, static_cast<std::int64_t>(samples.size()), config);
}

std::vector<std::vector<float>>
VadManager::segmentSpeechAudio(std::span<const float> samples,
                               const VadSegmentationConfig& config) {
    const auto count = static_cast<std::int64_t>(samples.size());
    std::vector<std::vector<float>> pieces;
    for (const VadSegment& segment : segmentSpeech(samples, config)) {
        // The segments come back in seconds, so the converted sample positions are clamped before
        // they are used to index the signal.
        const std::int64_t start =
            std::clamp<std::int64_t>(segment.startSample(sampleRate), 0, count);
        const std::int64_t end = std::clamp<std::int64_t>(segment.endSample(sampleRate), 0, count);
        if (start < end) {
            pieces.emplace_back(samples.begin() + start, samples.begin() + end);
        } else {
            // An empty piece keeps the list in step with the segments, so piece i still belongs to
            // segment i.
            pieces.emplace_back();
        }
    }
    return pieces;
}

} // namespace kestrune
