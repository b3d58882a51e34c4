#pragma once

#include "Kestrune/ASR/ASRConfig.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtVocabulary.h"
#include "Kestrune/ASR/TokenTiming.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

// Turns what the TDT decoder emits (token ids with encoder-frame timestamps,
// durations and confidences) into a transcript: its text, its per-token
// timings, its confidence, and the tokens of a new window that do not repeat
// the previous one. A small value over one vocabulary and configuration;
// every operation is synchronous and never fails.
class TokenPostProcessor {
public:
    // The environment variable that shifts token times back by a number of
    // encoder frames; read on every createTokenTimings call.
    static constexpr const char* emissionDelayVariable = "TDT_EMISSION_DELAY_FRAMES";
    static constexpr std::int64_t defaultEmissionDelayFrames = 1;

    struct DeduplicatedTokens {
        std::vector<std::int64_t> deduped;
        // How many tokens deduped is shorter than the current window's list.
        std::int64_t removedCount = 0;

        friend bool operator==(const DeduplicatedTokens&, const DeduplicatedTokens&) = default;
    };

    TokenPostProcessor(TdtVocabulary vocabulary, ASRConfig config);

    const TdtVocabulary& vocabulary() const { return *vocabulary_; }
    const ASRConfig& config() const { return config_; }

    // The pieces of the known ids joined, each word-boundary mark turned into
    // a space, horizontal white space trimmed from both ends.
    std::string convertTokensToText(std::span<const std::int64_t> tokenIds) const;

    // One timing per token, sorted by time (stable). Empty when the
    // timestamps or confidences do not number one per token.
    std::vector<TokenTiming> createTokenTimings(std::span<const std::int64_t> tokenIds,
                                                std::span<const std::int64_t> timestamps,
                                                std::span<const float> confidences,
                                                std::span<const std::int64_t> tokenDurations) const;

    // The mean token confidence clamped to 0.1 ... 1.0; 0.1 for an empty
    // text; 0.5 (with a warning) when the confidences do not fit the tokens.
    float calculateConfidence(std::int64_t tokenCount, bool isEmpty,
                              std::span<const float> tokenConfidences) const;

    // current without the tokens that repeat the end of previous.
    DeduplicatedTokens removeDuplicateTokenSequence(std::span<const std::int64_t> previous,
                                                    std::span<const std::int64_t> current,
                                                    std::int64_t maxOverlap) const;

private:
    // The piece of an id, or nothing when the vocabulary has none.
    const std::string* piece(std::int64_t tokenId) const;

    std::shared_ptr<const TdtVocabulary> vocabulary_;
    ASRConfig config_;
    AppLogger logger_;
};

} // namespace kestrune
