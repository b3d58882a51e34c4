/*
 * Rebuilds one speaker timeline from windows that may overlap, by voting on a common frame grid.
 * buildSegments projects the window frames onto the grid, sums activation per cluster, estimates
 * how many speakers talk in a frame and keeps that many top clusters; unbroken runs become
 * segments. These pass through mergeSegments and then sanitize, which hands them to
 * excludeOverlaps when exclusive segments are configured. Merging comes first so that short pieces
 * can join a neighbour before the length filter drops them. buildSpeakerDatabase stands apart and
 * averages segment embeddings per speaker.
 */
#include "OfflineReconstruction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace kestrune {
namespace {

// One open run of a cluster while the frames are scanned.
struct Accumulator {
    double start = 0;
    double end = 0;
    // Sum of the per-frame average activations. Divided by frameCount on closing, it becomes the
    // segment's quality: averages 0.9, 0.7 and 0.8 give 2.4 / 3 = 0.8.
    double scoreSum = 0;
    std::int64_t frameCount = 0;
};

float clampUnit(double value) {
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

std::string speakerIdentifier(std::size_t cluster) {
    return "S" + std::to_string(cluster + 1);
}

// Stable, so segments with equal starts keep the order in which they arrived.
void sortByStart(std::vector<TimedSpeakerSegment>& segments) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const TimedSpeakerSegment& a, const TimedSpeakerSegment& b) {
                         return a.startTimeSeconds < b.startTimeSeconds;
                     });
}

// Halves to even, whatever rounding mode the thread runs with.
double roundHalfToEven(double value) {
    // A tie goes to the even neighbour: 2.5 has floor 2 and stays 2, while 1.5 has floor 1 and
    // becomes 2. std::round would differ from this rule just at such ties, so it serves the other
    // values.
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction != 0.5) {
        return std::round(value);
    }
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

} // namespace

OfflineReconstruction::OfflineReconstruction(OfflineDiarizerConfig config)
    : OfflineReconstruction(std::move(config), AppLogger("OfflineReconstruction")) {}

OfflineReconstruction::OfflineReconstruction(OfflineDiarizerConfig config, AppLogger logger)
    : config_(std::move(config)), logger_(std::move(logger)) {}

std::vector<TimedSpeakerSegment>
OfflineReconstruction::buildSegments(const SegmentationOutput& segmentation,
                                     const std::vector<std::vector<std::int64_t>>& hardClusters,
                                     const std::vector<std::vector<double>>& centroids) const {
    const double fd = segmentation.frameDuration;
    // !(fd > 0) also rejects NaN, which a test for fd <= 0 would let through.
    if (segmentation.numChunks < 1 || segmentation.numFrames < 1 || !(fd > 0) ||
        !std::isfinite(fd)) {
        return {};
    }
    const auto chunks = static_cast<std::size_t>(segmentation.numChunks);
    // At least one column exists even without centroids. Cluster 0 can then still produce "S1"
    // segments, though with an empty embedding.
    const std::size_t K = std::max<std::size_t>(centroids.size(), 1);
    // A window without a recorded offset is placed as if windows followed each other without
    // overlap: at 10 s per window, window 3 starts at 30 s.
    const auto windowStart = [&](std::size_t c) {
        return c < segmentation.chunkOffsets.size()
                   ? segmentation.chunkOffsets[c]
                   : config_.segmentation.windowDurationSeconds * static_cast<double>(c);
    };

    double recordingEnd = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        recordingEnd = std::max(recordingEnd,
                                windowStart(c) + fd * static_cast<double>(segmentation.numFrames));
    }
    // Rounded up so that a partly filled last frame gets a slot: 4.0 s at 0.3 s per frame is
    // 13.33, hence 14 frames.
    const double frames = std::max(std::ceil(recordingEnd / fd), 1.0);
    // A grid this long cannot come from the segmentation stage.
    if (!std::isfinite(frames) || frames >= 0x1p62) {
        return {};
    }
    const auto T = static_cast<std::size_t>(frames);

    // Flat grid with one row per frame: cluster k in frame g sits at g * K + k.
    std::vector<double> activationSums(T * K, 0.0);
    std::vector<double> activationCounts(T * K, 0.0);
    std::vector<double> speakerTotals(T, 0.0);
    std::vector<double> coverage(T, 0.0);
    std::vector<double> scores(K);
    // Used for windows beyond the end of hardClusters. Since -2 is negative, their activations
    // reach no cluster, yet they still count in speakerTotals and coverage.
    const std::vector<std::int64_t> unlabelled(
        static_cast<std::size_t>(std::max<std::int64_t>(segmentation.numSpeakers, 0)), -2);
    for (std::size_t c = 0; c < chunks && c < segmentation.speakerWeights.size(); ++c) {
        const FrameMatrix& window = segmentation.speakerWeights[c];
        const std::vector<std::int64_t>& labels =
            c < hardClusters.size() ? hardClusters[c] : unlabelled;
        const double start = windowStart(c);
        for (std::size_t f = 0; f < window.size(); ++f) {
            // Nearest grid frame: a window starting at 1 s with 0.3 s frames puts f = 2 at 1.6 /
            // 0.3 = 5.33, so frame 5. The clamp below keeps g inside the T rows even when a window
            // has more rows than numFrames.
            const double position = std::round((start + fd * static_cast<double>(f)) / fd);
            const std::size_t g =
                position > 0 ? static_cast<std::size_t>(std::min(position, frames - 1)) : 0;
            const std::span<const float> activations = window[f];
            std::fill(scores.begin(), scores.end(), 0.0);
            const std::size_t local = std::min(activations.size(), labels.size());
            for (std::size_t s = 0; s < local; ++s) {
                const std::int64_t k = labels[s];
                if (k >= 0 && static_cast<std::size_t>(k) < K) {
                    // Two local speakers in the same cluster count as one voice with the stronger
                    // activation: 0.4 and 0.9 give 0.9, not 1.3.
                    scores[static_cast<std::size_t>(k)] = std::max(
                        scores[static_cast<std::size_t>(k)], static_cast<double>(activations[s]));
                }
            }
            // Sums the activations whatever their labels, so the speaker estimate does not depend
            // on the clustering, apart from its upper limit.
            for (const float activation : activations) {
                speakerTotals[g] += static_cast<double>(activation);
            }
            coverage[g] += 1;
            for (std::size_t k = 0; k < K; ++k) {
                // A window that gives the cluster no activation here is left out of its count, so
                // the later average covers just the windows that heard it.
                if (scores[k] > 0) {
                    activationSums[g * K + k] += scores[k];
                    activationCounts[g * K + k] += 1;
                }
            }
        }
    }

    const double countLimit = static_cast<double>(
        std::min<std::int64_t>(segmentation.numSpeakers, static_cast<std::int64_t>(K)));
    std::map<std::int64_t, std::int64_t> histogram;
    std::map<std::size_t, Accumulator> runs;
    std::vector<TimedSpeakerSegment> segments;
    // Turns a finished run into a segment. The end is passed in because a run broken by a frame
    // ends where that frame starts, while one still open after the scan ends at its own last
    // frame.
    const auto close = [&](std::size_t cluster, const Accumulator& run, double end) {
        std::vector<float> embedding;
        if (cluster < centroids.size()) {
            embedding.assign(centroids[cluster].begin(), centroids[cluster].end());
        }
        segments.emplace_back(speakerIdentifier(cluster), std::move(embedding),
                              static_cast<float>(run.start), static_cast<float>(end),
                              clampUnit(run.scoreSum / static_cast<double>(run.frameCount)));
    };
    std::vector<std::size_t> order(K);
    std::vector<bool> active(K);
    for (std::size_t g = 0; g < T; ++g) {
        std::size_t speakers = 0;
        if (coverage[g] > 0) {
            // Mean activation total over the windows covering this frame. If one window hears 1
            // speaker and another 2, the mean 1.5 becomes 2. A frame no window covers keeps 0
            // speakers, which ends the open runs, and stays out of the histogram.
            const double estimate = roundHalfToEven(speakerTotals[g] / coverage[g]);
            speakers =
                static_cast<std::size_t>(std::clamp(estimate, 0.0, std::max(countLimit, 0.0)));
            ++histogram[static_cast<std::int64_t>(speakers)];
        }
        const double* sums = activationSums.data() + g * K;
        // The order is reset for each frame so that the stable sort gives ties to the lower
        // cluster index, not to the previous frame's ranking.
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [sums](std::size_t a, std::size_t b) { return sums[a] > sums[b]; });
        std::fill(active.begin(), active.end(), false);
        for (std::size_t i = 0; i < std::min(speakers, K); ++i) {
            active[order[i]] = true;
        }

        const double t0 = fd * static_cast<double>(g);
        const double t1 = fd + t0;
        // One inactive frame is enough to end a run; mergeSegments can rejoin the pieces later.
        // erase returns the following iterator, which keeps the loop valid while entries are
        // removed.
        for (auto run = runs.begin(); run != runs.end();) {
            if (active[run->first]) {
                ++run;
                continue;
            }
            close(run->first, run->second, t0);
            run = runs.erase(run);
        }
        for (std::size_t k = 0; k < K; ++k) {
            if (!active[k]) {
                continue;
            }
            const double count = activationCounts[g * K + k];
            // The count is 0 when the estimate selects more clusters than were active in this
            // frame; the guard avoids 0 / 0 and such a frame adds 0 to the run's score.
            const double average = count > 0 ? activationSums[g * K + k] / count : 0.0;
            // try_emplace leaves an existing run untouched, so its start survives and just the
            // end, sum and frame count are extended.
            const auto [run, opened] = runs.try_emplace(k, Accumulator{t0, t1, average, 1});
            if (!opened) {
                run->second.end = t1;
                run->second.scoreSum += average;
                run->second.frameCount += 1;
            }
        }
    }
    for (const auto& [cluster, run] : runs) {
        close(cluster, run, run.end);
    }

    if (!histogram.empty()) {
        std::string entries;
        for (const auto& [value, count] : histogram) {
            entries +=
                (entries.empty() ? "" : ", ") + std::to_string(value) + ":" + std::to_string(count);
        }
        logger_.debug("Speaker-count histogram " + entries);
    }

    // The larger of the two settings decides: 0.1 and 0.25 bridge gaps of up to 0.25 s.
    const double gap =
        std::max(config_.segmentation.minDurationOff, config_.postProcessing.minGapDurationSeconds);
    return sanitize(mergeSegments(std::move(segments), gap));
}

std::vector<TimedSpeakerSegment>
OfflineReconstruction::mergeSegments(std::vector<TimedSpeakerSegment> segments,
                                     double gapThreshold) const {
    if (segments.empty()) {
        return {};
    }
    sortByStart(segments);
    std::vector<TimedSpeakerSegment> merged;
    TimedSpeakerSegment current = segments.front();
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TimedSpeakerSegment& next = segments[i];
        const double gap = static_cast<double>(next.startTimeSeconds) -
                           static_cast<double>(current.endTimeSeconds);
        // Neighbours in start order are compared, so another speaker's segment starting between
        // two pieces of one speaker keeps them apart. A gap equal to the threshold still merges.
        if (next.speakerId != current.speakerId || gap > gapThreshold) {
            merged.push_back(std::move(current));
            current = next;
            continue;
        }
        const double durationA = current.durationSeconds();
        const double durationB = next.durationSeconds();
        const double total = durationA + durationB;
        // Weighted by duration, without the bridged gap: 3 s at 0.8 and 1 s at 0.4 give 2.8 / 4 =
        // 0.7. With no duration on either side the plain mean avoids dividing by zero.
        const double quality =
            total > 0 ? (durationA * current.qualityScore + durationB * next.qualityScore) / total
                      : (static_cast<double>(current.qualityScore) + next.qualityScore) * 0.5;
        current = TimedSpeakerSegment(
            current.speakerId, current.embedding, current.startTimeSeconds,
            std::max(current.endTimeSeconds, next.endTimeSeconds), clampUnit(quality));
    }
    merged.push_back(std::move(current));
    return merged;
}

std::vector<TimedSpeakerSegment>
OfflineReconstruction::sanitize(std::vector<TimedSpeakerSegment> segments) const {
    sortByStart(segments);
    // A segment has to satisfy both minimum lengths, so the larger one applies; a duration equal
    // to it is kept.
    const float shortest =
        std::max(static_cast<float>(config_.segmentation.minDurationOn),
                 static_cast<float>(config_.embedding.minSegmentDurationSeconds));
    std::vector<TimedSpeakerSegment> kept;
    for (TimedSpeakerSegment& segment : segments) {
        if (segment.durationSeconds() >= shortest) {
            kept.push_back(std::move(segment));
        }
    }
    return config_.postProcessing.exclusiveSegments ? excludeOverlaps(kept) : kept;
}

std::vector<TimedSpeakerSegment>
OfflineReconstruction::excludeOverlaps(const std::vector<TimedSpeakerSegment>& segments) const {
    const double shortest = config_.embedding.minSegmentDurationSeconds;
    std::vector<TimedSpeakerSegment> result;
    for (const TimedSpeakerSegment& segment : segments) {
        // The earlier segment wins an overlap and the later one loses its beginning. This relies
        // on input sorted by start; each kept segment ends after the one before it, so comparing
        // with the last is enough.
        const float start = result.empty()
                                ? segment.startTimeSeconds
                                : std::max(segment.startTimeSeconds, result.back().endTimeSeconds);
        const float remainder = segment.endTimeSeconds - start;
        if (!(segment.endTimeSeconds > start) || static_cast<double>(remainder) < shortest) {
            continue;
        }
        const float duration = segment.durationSeconds();
        // Quality shrinks with the part cut off: after a segment ending at 4 s, one from 3 s to 5
        // s at 0.8 keeps 1 of its 2 s and scores 0.4.
        const double share = duration > 0 ? static_cast<double>(remainder) / duration : 1.0;
        result.emplace_back(segment.speakerId, segment.embedding, start, segment.endTimeSeconds,
                            clampUnit(segment.qualityScore * share));
    }
    return result;
}

std::map<std::string, std::vector<float>>
OfflineReconstruction::buildSpeakerDatabase(const std::vector<TimedSpeakerSegment>& segments) {
    std::map<std::string, std::pair<std::vector<float>, std::int64_t>> sums;
    for (const TimedSpeakerSegment& segment : segments) {
        // The first segment of a speaker seeds both the sum and a count of 1, so the division
        // below never meets zero. Its embedding length is the one later segments must match.
        auto [entry, first] = sums.try_emplace(segment.speakerId, segment.embedding, 1);
        if (first) {
            continue;
        }
        std::vector<float>& sum = entry->second.first;
        // Skipped before the count is raised, so a segment left out of the sum does not dilute the
        // mean either.
        if (sum.size() != segment.embedding.size()) {
            continue;
        }
        for (std::size_t i = 0; i < sum.size(); ++i) {
            sum[i] += segment.embedding[i];
        }
        ++entry->second.second;
    }
    std::map<std::string, std::vector<float>> database;
    for (auto& [speaker, entry] : sums) {
        const float scale = 1.0f / static_cast<float>(entry.second);
        for (float& value : entry.first) {
            value *= scale;
        }
        database.emplace(speaker, std::move(entry.first));
    }
    return database;
}

} // namespace kestrune
