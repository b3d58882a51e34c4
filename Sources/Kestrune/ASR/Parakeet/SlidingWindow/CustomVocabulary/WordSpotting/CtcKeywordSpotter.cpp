/*
 * Turns audio into frames of log-probabilities and searches them for the terms of a vocabulary.
 * Audio that fits one model pass goes through it directly, longer audio is cut into chunks, run
 * chunk by chunk and merged. Both ways, and log-probabilities supplied by a caller, end in the
 * same term search, which hands each term's ids to the dynamic programme and converts frames to
 * seconds. A separate constrained search scores one keyword inside a frame window, with no
 * vocabulary or threshold.
 */
#include "CtcKeywordSpotter.h"

#include "CtcChunkPlan.h"
#include "CtcDPAlgorithm.h"
#include "CtcLogProbPass.h"
#include "CtcLogSoftmax.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace kestrune {

namespace {

std::string seconds(double value) {
    return FloatText::fixed(value, 2) + "s";
}

} // namespace

// The blank id is stored unchecked. One that lies outside the frames makes blanks cost 0 in the
// dynamic programme, which changes the scores without an error.
CtcKeywordSpotter::CtcKeywordSpotter(CtcModels models, std::int64_t blankId)
    : logger(std::string(LoggerCategories::ctcKeywordSpotter))
    , models(std::move(models))
    , blankId(blankId) {}

CtcKeywordSpotter::SpotKeywordsResult
CtcKeywordSpotter::spotKeywordsWithLogProbs(std::span<const float> audioSamples,
                                            const CustomVocabularyContext& customVocabulary,
                                            std::optional<float> minScore) const {
    CtcLogProbResult logProbs;
    // Empty audio leaves the default result, whose empty frame list makes spotTerms return at
    // once.
    if (!audioSamples.empty()) {
        // Audio of exactly maxModelSamples still takes the single pass.
        logProbs = static_cast<std::int64_t>(audioSamples.size()) <= maxModelSamples
                       ? computeWithStagedModels(audioSamples)
                       : computeLogProbsChunked(audioSamples);
    }
    SpotKeywordsResult result;
    // The search reads the frames by reference, so it has to finish before they are moved into the
    // result.
    result.detections = spotTerms(logProbs.logProbs, logProbs.frameDuration, logProbs.totalFrames,
                                  customVocabulary, minScore);
    result.logProbs = std::move(logProbs.logProbs);
    result.frameDuration = logProbs.frameDuration;
    result.totalFrames = logProbs.totalFrames;
    return result;
}

CtcKeywordSpotter::SpotKeywordsResult CtcKeywordSpotter::spotKeywordsFromLogProbs(
    std::vector<std::vector<float>> logProbs, double frameDuration,
    const CustomVocabularyContext& customVocabulary, std::optional<float> minScore) const {
    SpotKeywordsResult result;
    // Counted before the frames are moved away below.
    result.totalFrames = static_cast<std::int64_t>(logProbs.size());
    result.detections =
        spotTerms(logProbs, frameDuration, result.totalFrames, customVocabulary, minScore);
    result.logProbs = std::move(logProbs);
    result.frameDuration = frameDuration;
    return result;
}

// Searches the frames once per usable term. Detections follow the order of the vocabulary and,
// within a term, ascending start frames; they are not sorted by time across terms, and different
// terms may claim the same frames.
std::vector<CtcKeywordSpotter::KeywordDetection> CtcKeywordSpotter::spotTerms(
    const std::vector<std::vector<float>>& logProbs, double frameDuration, std::int64_t totalFrames,
    const CustomVocabularyContext& customVocabulary, std::optional<float> minScore) const {
    std::vector<KeywordDetection> detections;
    if (logProbs.empty()) {
        return detections;
    }
    for (const CustomVocabularyTerm& term : customVocabulary.terms()) {
        // Length is counted in user-perceived characters, so an accented letter is one however
        // many bytes it takes.
        const std::size_t characters = UnicodeText::graphemeClusters(term.text()).size();
        // A negative minimum is raised to 0 first; cast to an unsigned size it would become huge
        // and rule out each term.
        if (characters < static_cast<std::size_t>(std::max(customVocabulary.minTermLength(), 0))) {
            if (debugMode) {
                logger.debug("  Skipping '" + term.text() + "': too short (" +
                             std::to_string(characters) + " < " +
                             std::to_string(customVocabulary.minTermLength()) + " chars)");
            }
            continue;
        }
        // The plain token ids serve only when the CTC ids are absent. CTC ids that are present but
        // empty do not fall back, and the term is skipped.
        const std::optional<std::vector<std::int64_t>>& keyword =
            term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!keyword || keyword->empty()) {
            continue;
        }
        // Without a caller's minimum the default applies to all lengths alike. A given minimum is
        // relaxed for long keywords: one with two ids more than the baseline count has it lowered
        // by twice thresholdRelaxationPerToken, and one at or below the baseline keeps it
        // unchanged.
        float threshold = ContextBiasingConstants::defaultMinSpotterScore;
        if (minScore) {
            const auto beyondBaseline = std::max<std::int64_t>(
                0, static_cast<std::int64_t>(keyword->size()) -
                       ContextBiasingConstants::baselineTokenCountForThreshold);
            threshold = *minScore - ContextBiasingConstants::thresholdRelaxationPerToken *
                                        static_cast<float>(beyondBaseline);
        }
        // Overlapping hits of one term are fused, so a single occurrence with several score peaks
        // is reported once.
        for (const CtcDPAlgorithm::Match& match : CtcDPAlgorithm::ctcWordSpotMultiple(
                 logProbs, *keyword, threshold, /*mergeOverlap=*/true, blankId)) {
            detections.push_back({term, match.score, totalFrames, match.startFrame, match.endFrame,
                                  static_cast<double>(match.startFrame) * frameDuration,
                                  static_cast<double>(match.endFrame) * frameDuration});
        }
    }
    return detections;
}

// Fills the table for the window alone and takes its best final row, so the match cannot use
// frames outside the window. The returned frames count from the start of logProbs, not from the
// window.
CtcKeywordSpotter::ConstrainedMatch CtcKeywordSpotter::ctcWordSpotConstrained(
    std::span<const std::vector<float>> logProbs, std::span<const std::int64_t> keywordTokens,
    std::int64_t searchStartFrame, std::int64_t searchEndFrame) const {
    const std::int64_t lo = std::max<std::int64_t>(searchStartFrame, 0);
    const std::int64_t hi =
        std::min<std::int64_t>(searchEndFrame, static_cast<std::int64_t>(logProbs.size()));
    const auto keywordLength = static_cast<std::int64_t>(keywordTokens.size());
    // This check must come before subspan, whose offset and length are valid only when lo < hi.
    // Negative infinity loses to any finite score a caller compares it with.
    if (keywordTokens.empty() || hi <= lo || hi - lo < keywordLength) {
        return {-std::numeric_limits<float>::infinity(), lo, lo};
    }
    const std::span<const std::vector<float>> window =
        logProbs.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
    const CtcDPAlgorithm::Tables tables =
        CtcDPAlgorithm::fillDPTable(window, keywordTokens, blankId);
    const auto n = static_cast<std::size_t>(keywordLength);
    // Row n is the first that can hold n ids. The strict comparison keeps the earliest row on a
    // tie, so blanks that cost nothing do not move the choice.
    std::size_t best = n;
    for (std::size_t t = n + 1; t <= window.size(); ++t) {
        if (tables.dpAt(t, n) > tables.dpAt(best, n)) {
            best = t;
        }
    }
    const std::int64_t counted = CtcDPAlgorithm::nonWildcardCount(keywordTokens);
    const float value = tables.dpAt(best, n);
    // A keyword of wildcards only has a count of 0 and keeps its raw sum. Two equal ids in a
    // window of two frames pass the length check but have no path, which gives veryLow / 2 and an
    // empty match at lo, not negative infinity.
    const float score = counted >= 1 ? value / static_cast<float>(counted) : value;
    // Shifts window frames back: with lo at 100, a match at [4, 9) becomes [104, 109).
    return {score, lo + tables.backtrackAt(best, n), lo + tables.lastMatchAt(best, n)};
}

std::vector<std::vector<float>>
CtcKeywordSpotter::applyLogSoftmax(std::span<const std::vector<float>> rawLogits,
                                   std::int64_t blankId, float temperature, float blankBias) {
    std::vector<std::vector<float>> frames;
    frames.reserve(rawLogits.size());
    for (const std::vector<float>& logits : rawLogits) {
        std::vector<float> row = CtcLogSoftmax::logSoftmax(logits, temperature);
        // The bias has to follow the softmax; applied to the logits, it would shift the other
        // entries through the normalisation.
        CtcLogSoftmax::applyBlankBias(row, blankId, blankBias);
        frames.push_back(std::move(row));
    }
    return frames;
}

CtcLogProbResult
CtcKeywordSpotter::computeWithStagedModels(std::span<const float> audioSamples) const {
    const CtcLogProbPass pass(*this);
    return pass.run(audioSamples);
}

CtcLogProbResult
CtcKeywordSpotter::computeLogProbsChunked(std::span<const float> audioSamples) const {
    const auto sampleCount = static_cast<std::int64_t>(audioSamples.size());
    // Throws for a bad overlap before a model runs. The chunk size and overlap are public fields,
    // so a caller can set values that fail here.
    const std::vector<CtcChunkPlan::Chunk> chunks =
        CtcChunkPlan::chunks(sampleCount, maxModelSamples, chunkOverlapSamples);
    const double rate = static_cast<double>(sampleRate);
    if (debugMode) {
        logger.debug("=== Chunked CTC Processing ===");
        logger.debug("  Total samples: " + std::to_string(sampleCount) + " (" +
                     seconds(static_cast<double>(sampleCount) / rate) + ")");
        logger.debug("  Chunk size: " + std::to_string(maxModelSamples) +
                     ", overlap: " + std::to_string(chunkOverlapSamples) +
                     ", stride: " + std::to_string(maxModelSamples - chunkOverlapSamples));
        logger.debug("  Chunks: " + std::to_string(chunks.size()));
    }
    // One pass object serves all chunks.
    const CtcLogProbPass pass(*this);
    std::vector<CtcLogProbResult> results;
    results.reserve(chunks.size());
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const CtcChunkPlan::Chunk& chunk = chunks[index];
        if (debugMode) {
            logger.debug("  Chunk " + std::to_string(index + 1) + ": samples [" +
                         std::to_string(chunk.begin) + ", " + std::to_string(chunk.end) +
                         "), time [" + seconds(static_cast<double>(chunk.begin) / rate) + ", " +
                         seconds(static_cast<double>(chunk.end) / rate) + ")");
        }
        // The half-open bounds are used directly as iterator offsets. The last chunk may be
        // shorter than maxModelSamples and is handed over at its real length.
        const std::vector<float> samples(audioSamples.begin() + chunk.begin,
                                         audioSamples.begin() + chunk.end);
        // Results are stored in chunk order, which the merge needs to line up neighbours. An error
        // thrown here ends the loop and discards the chunks already done.
        results.push_back(pass.run(samples));
        if (debugMode) {
            logger.debug("    Frames: " + std::to_string(results.back().totalFrames) +
                         ", frame duration: " + FloatText::fixed(results.back().frameDuration, 4) +
                         "s");
        }
    }
    CtcLogProbResult merged =
        CtcChunkPlan::merge(results, chunkOverlapSamples, sampleRate, sampleCount);
    if (debugMode) {
        // Repeats the merge's conversion for the log only. The test for a positive duration avoids
        // dividing by the 0 that an empty merge returns. The figure is the nominal overlap; a
        // boundary with fewer frames on either side averages fewer.
        const auto overlapFrames =
            merged.frameDuration > 0.0
                ? static_cast<std::int64_t>((static_cast<double>(chunkOverlapSamples) / rate) /
                                            merged.frameDuration)
                : 0;
        logger.debug("  Merged frames: " + std::to_string(merged.totalFrames));
        logger.debug("  Overlap frames averaged: " + std::to_string(overlapFrames) +
                     " per boundary");
        logger.debug("==============================");
    }
    return merged;
}

} // namespace kestrune
