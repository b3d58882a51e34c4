// Where a chunk of long audio starts when its seam should fall into a pause.
#include "ChunkProcessor.h"
#include "Kestrune/Shared/ASRConstants.h"

#include <algorithm>
#include <limits>

namespace kestrune {
namespace {

constexpr std::int64_t frameSamples = ASRConstants::samplesPerEncoderFrame;
// A new chunk starts at least six frames (480 ms) before the previous one ends.
constexpr std::int64_t minimumSeamSamples = 7680;
// Half width of the energy window around a candidate start (a 160 ms window).
constexpr std::int64_t energyHalfWindow = 1280;
// Frames searched on either side of the regular start: ±4 s, then ±480 ms.
constexpr std::int64_t wideSearchFrames = 50;
constexpr std::int64_t narrowSearchFrames = 6;
// A best candidate counts as a pause when its energy is at most this share
// of the median candidate's.
constexpr float wideAcceptance = 0.05F;
constexpr float narrowAcceptance = 0.35F;
// Both ends of a warm-up chunk louder than this share of the median: the
// regular start serves as well.
constexpr float loudBoundaryShare = 0.8F;

} // namespace

struct ChunkProcessor::CandidateSearch {
    std::int64_t best = 0;
    float bestScore = std::numeric_limits<float>::max();
    std::vector<float> scores;

    // The median score (the upper one of an even count), when any was taken.
    std::optional<float> median() const {
        if (scores.empty()) {
            return std::nullopt;
        }
        std::vector<float> sorted = scores;
        std::ranges::sort(sorted);
        return sorted[sorted.size() / 2];
    }

    // Whether the best candidate is quiet enough against the median.
    bool accepts(float share) const {
        const std::optional<float> middle = median();
        if (!middle) {
            return false;
        }
        return *middle > 0 ? bestScore <= share * *middle : bestScore <= 0;
    }
};

ChunkProcessor::CandidateSearch ChunkProcessor::searchQuietestFrame(std::int64_t firstFrame,
                                                                    std::int64_t lastFrame,
                                                                    std::int64_t previous,
                                                                    std::int64_t latest,
                                                                    std::int64_t fallback) const {
    CandidateSearch search;
    search.best = fallback;
    for (std::int64_t frame = firstFrame; frame <= lastFrame; ++frame) {
        const std::int64_t candidate = frame * frameSamples;
        if (candidate <= previous || candidate > latest) {
            continue;
        }
        const float score = boundaryEnergyScore(candidate, energyHalfWindow);
        search.scores.push_back(score);
        if (score < search.bestScore) {
            search.bestScore = score;
            search.best = candidate;
        }
    }
    return search;
}

std::vector<ChunkProcessor::ChunkStartDecision>
ChunkProcessor::silenceAlignedChunkStarts(std::int64_t chunkSamples, std::int64_t strideSamples,
                                          bool canUseWarmupPrefix) const {
    std::vector<ChunkStartDecision> starts{{0, false}};
    if (strideSamples >= totalSamples_ || strideSamples < 1) {
        return starts;
    }
    const std::int64_t lastFrame = (totalSamples_ - 1) / frameSamples;
    std::int64_t previous = 0;
    for (std::int64_t target = strideSamples; target < totalSamples_; target += strideSamples) {
        const std::int64_t latest = previous + chunkSamples - minimumSeamSamples;
        const std::int64_t earliest = previous + frameSamples;
        const std::int64_t targetFrame = target / frameSamples;
        const std::int64_t fallback =
            std::min(latest, std::max(earliest, targetFrame * frameSamples));

        ChunkStartDecision decision{fallback, false};
        const CandidateSearch wide = searchQuietestFrame(
            std::max<std::int64_t>(1, targetFrame - wideSearchFrames),
            std::min(targetFrame + wideSearchFrames, lastFrame), previous, latest, fallback);
        if (wide.accepts(wideAcceptance)) {
            const std::int64_t best = wide.best;
            const float median = *wide.median();
            const bool warmUp = canUseWarmupPrefix && shouldUseWarmupPrefix(best);
            const std::int64_t bestChunkSeam = best + chunkSamples - minimumSeamSamples;
            decision = {best, warmUp};
            if (warmUp && median > 0 && best < fallback && bestChunkSeam < totalSamples_) {
                const float atFallback = boundaryEnergyScore(fallback, energyHalfWindow);
                const float atSeam = boundaryEnergyScore(bestChunkSeam, energyHalfWindow);
                if (atFallback > loudBoundaryShare * median &&
                    atSeam > loudBoundaryShare * median) {
                    decision = {fallback, false};
                }
            }
        } else {
            const CandidateSearch narrow = searchQuietestFrame(
                std::max<std::int64_t>(1, targetFrame - narrowSearchFrames),
                std::min(targetFrame + narrowSearchFrames, lastFrame), previous, latest, fallback);
            decision = {narrow.accepts(narrowAcceptance) ? narrow.best : fallback, false};
        }
        if (decision.start <= previous) {
            decision.start = std::min(totalSamples_, previous + strideSamples);
        }
        starts.push_back(decision);
        previous = decision.start;
    }
    return starts;
}

} // namespace kestrune
