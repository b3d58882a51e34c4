#pragma once

// The defaults and thresholds of context biasing, written once.
namespace kestrune::ContextBiasingConstants {

// The similarity threshold and CTC boosting weight for a vocabulary size.
struct VocabSizeConfig {
    float minSimilarity = 0.0f;
    float cbw = 0.0f;

    friend bool operator==(const VocabSizeConfig&, const VocabSizeConfig&) = default;
};

// Stands for any token in a keyword's token sequence.
inline constexpr int wildcardTokenId = -1;
inline constexpr int defaultBlankId = 1024;
inline constexpr float defaultMinSpotterScore = -15.0f;
inline constexpr float defaultMinVocabCtcScore = -12.0f;
inline constexpr float ctcTemperature = 1.0f;
inline constexpr float blankBias = 0.0f;
inline constexpr float minSimilarityFloor = 0.5f;
inline constexpr float defaultMinSimilarity = 0.52f;
inline constexpr float defaultMinCombinedConfidence = 0.54f;
// Below this length ratio of transcript word to term, a short word needs
// shortWordSimilarity.
inline constexpr float lengthRatioThreshold = 0.75f;
inline constexpr float shortWordSimilarity = 0.80f;
// Needed by a multi-word span that holds a stopword.
inline constexpr float stopwordSpanSimilarity = 0.85f;
inline constexpr float defaultCbw = 3.0f;
inline constexpr float defaultAlpha = 0.5f;
inline constexpr double defaultMarginSeconds = 0.1;
inline constexpr int largeVocabThreshold = 10;
inline constexpr int extraLargeVocabThreshold = 100;
inline constexpr int baselineTokenCountForThreshold = 3;
inline constexpr float thresholdRelaxationPerToken = 1.0f;
inline constexpr int defaultReferenceTokenCount = 3;
inline constexpr bool defaultUseAdaptiveThresholds = true;
// The longest transcript word, in characters, that counts as short.
inline constexpr int shortWordMaxLength = 4;
inline constexpr bool useBkTree = false;
inline constexpr int bkTreeMaxDistance = 3;
// The shortest term text, in characters, that is spotted or used as a
// replacement.
inline constexpr int defaultMinTermLength = 3;

// More than 100 terms: 0.60; more than 10: 0.55; else 0.50; always 4.5.
VocabSizeConfig rescorerConfig(int vocabSize);

} // namespace kestrune::ContextBiasingConstants
