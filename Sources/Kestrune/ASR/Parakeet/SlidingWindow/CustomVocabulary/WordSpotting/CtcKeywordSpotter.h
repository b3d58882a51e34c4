#pragma once

#include "CtcLogProbResult.h"
#include "CtcModels.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyTerm.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// Finds where the terms of a custom vocabulary occur in audio: the audio's
// CTC log-probabilities from the spotter's models, then for every term a
// dynamic programme over its CTC token ids with free frames before and
// after it. A plain value; spotting reads its fields and changes nothing.
struct CtcKeywordSpotter {
    using CtcLogProbResult = kestrune::CtcLogProbResult;

    // One occurrence of a term. Frames count from 0, the end is exclusive;
    // times are the frames times the frame duration.
    struct KeywordDetection {
        CustomVocabularyTerm term;
        // Log-probability per non-wildcard token; higher is better.
        float score = 0.0f;
        std::int64_t totalFrames = 0;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        double startTime = 0.0;
        double endTime = 0.0;

        friend bool operator==(const KeywordDetection&, const KeywordDetection&) = default;
    };

    struct SpotKeywordsResult {
        std::vector<KeywordDetection> detections;
        std::vector<std::vector<float>> logProbs;
        double frameDuration = 0.0;
        std::int64_t totalFrames = 0;

        friend bool operator==(const SpotKeywordsResult&, const SpotKeywordsResult&) = default;
    };

    // The best match of a keyword inside a window of frames.
    struct ConstrainedMatch {
        float score = 0.0f;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;

        friend bool operator==(const ConstrainedMatch&, const ConstrainedMatch&) = default;
    };

    CtcKeywordSpotter(CtcModels models, std::int64_t blankId);

    AppLogger logger;
    CtcModels models;
    // The blank's index in a frame; the vocabulary's size for the CTC models.
    std::int64_t blankId;
    std::int64_t sampleRate = 16000;
    // Samples per model pass (15 s).
    std::int64_t maxModelSamples = 240000;
    // Samples shared by neighbouring chunks of longer audio (2 s); below
    // maxModelSamples.
    std::int64_t chunkOverlapSamples = 32000;
    bool debugMode = false;
    // A divisor of the logits; above 0.
    float temperature = ContextBiasingConstants::ctcTemperature;
    float blankBias = ContextBiasingConstants::blankBias;

    // Spots every term of the vocabulary in 16 kHz mono audio. No samples
    // give no detections and no frames without running the models. Throws
    // what the log-probability computation throws.
    SpotKeywordsResult spotKeywordsWithLogProbs(std::span<const float> audioSamples,
                                                const CustomVocabularyContext& customVocabulary,
                                                std::optional<float> minScore) const;

    // The same spotting over log-probabilities the caller has. Never fails.
    SpotKeywordsResult spotKeywordsFromLogProbs(std::vector<std::vector<float>> logProbs,
                                                double frameDuration,
                                                const CustomVocabularyContext& customVocabulary,
                                                std::optional<float> minScore) const;

    // The best match of the token ids within [searchStartFrame,
    // searchEndFrame) clamped to the frames, its score normalised by the
    // non-wildcard count; no threshold. A window with fewer frames than ids
    // gives (negative infinity, start, start) at the clamped start.
    ConstrainedMatch ctcWordSpotConstrained(std::span<const std::vector<float>> logProbs,
                                            std::span<const std::int64_t> keywordTokens,
                                            std::int64_t searchStartFrame,
                                            std::int64_t searchEndFrame) const;

    // Every frame of logits through the log-softmax with the temperature,
    // then lowered by blankBias at blankId (not renormalised).
    static std::vector<std::vector<float>>
    applyLogSoftmax(std::span<const std::vector<float>> rawLogits, std::int64_t blankId,
                    float temperature, float blankBias);

    // One model pass over at most maxModelSamples samples.
    CtcLogProbResult computeWithStagedModels(std::span<const float> audioSamples) const;
    // Any length, by overlapping chunks of maxModelSamples samples whose
    // overlaps are averaged. Throws ASRError::processingFailed when the
    // overlap is not below the chunk size, and the first failing pass's
    // error.
    CtcLogProbResult computeLogProbsChunked(std::span<const float> audioSamples) const;

private:
    std::vector<KeywordDetection> spotTerms(const std::vector<std::vector<float>>& logProbs,
                                            double frameDuration, std::int64_t totalFrames,
                                            const CustomVocabularyContext& customVocabulary,
                                            std::optional<float> minScore) const;
};

} // namespace kestrune
