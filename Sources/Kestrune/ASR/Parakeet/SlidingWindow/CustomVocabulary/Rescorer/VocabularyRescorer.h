#pragma once

#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/BKTree/BKTree.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CtcTokenizer.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyTerm.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.h"
#include "Kestrune/ASR/TokenTiming.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrune {

// Whether a token piece starts a new word: it begins with the word-boundary
// mark U+2581 or with a space.
bool isWordBoundary(std::string_view token);
// The piece without that one leading mark or space; other pieces unchanged.
std::string stripWordBoundaryPrefix(std::string_view token);

// Corrects a finished transcript towards a custom vocabulary: where
// transcript words read like a term, the term's constrained CTC score over
// the words' audio, raised by a boosting weight, is weighed against the
// score of the words as heard, and the better one stays. A value; every
// operation reads it and changes nothing.
struct VocabularyRescorer {
    struct Config {
        bool useAdaptiveThresholds = ContextBiasingConstants::defaultUseAdaptiveThresholds;
        int referenceTokenCount = ContextBiasingConstants::defaultReferenceTokenCount;

        static Config defaultConfig() { return {}; }

        // Longer terms get a larger weight, growing with the logarithm of
        // their token count over the reference count.
        float adaptiveCbw(float baseCbw, int tokenCount) const;

        friend bool operator==(const Config&, const Config&) = default;
    };

    struct WordTiming {
        std::string word;
        double startTime = 0;
        double endTime = 0;

        friend bool operator==(const WordTiming&, const WordTiming&) = default;
    };

    struct CandidateMatch {
        CustomVocabularyTerm term;
        float similarity = 0;
        int spanLength = 1;
    };

    struct NormalizedForm {
        std::string normalized;
        int wordCount = 0;

        friend bool operator==(const NormalizedForm&, const NormalizedForm&) = default;
    };

    struct CTCMatchCandidate {
        std::string originalPhrase;
        std::string vocabTerm;
        std::vector<std::int64_t> vocabTokens;
        float similarity = 0;
        int spanLength = 1;
        std::vector<int> spanIndices;
        double spanStartTime = 0;
        double spanEndTime = 0;
    };

    struct CTCMatchResult {
        bool shouldReplace = false;
        float originalScore = 0;
        float boostedVocabScore = 0;
        std::string replacement;
        std::string reason;
    };

    struct RescoringResult {
        std::string originalWord;
        float originalScore = 0;
        std::optional<std::string> replacementWord;
        std::optional<float> replacementScore;
        bool shouldReplace = false;
        std::string reason;

        friend bool operator==(const RescoringResult&, const RescoringResult&) = default;
    };

    struct RescoreOutput {
        std::string text;
        std::vector<RescoringResult> replacements;
        bool wasModified = false;
    };

    // One proposal that won its acoustic comparison, waiting to be applied.
    struct PendingReplacement {
        CTCMatchCandidate candidate;
        CTCMatchResult result;
        float similarity = 0;
    };

    struct StopwordDecision {
        bool shouldSkip = false;
        float adjustedMinSimilarity = 0;
    };

    VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                       std::shared_ptr<const CtcTokenizer> ctcTokenizer, Config config);

    // Loads the CTC tokenizer from the folder, or from the 110M model's
    // default folder when none is given; the BK-tree is off. Throws the
    // tokenizer's error unchanged.
    static VocabularyRescorer
    create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
           Config config = Config::defaultConfig(),
           const std::optional<std::filesystem::path>& ctcModelDirectory = std::nullopt);

    AppLogger logger{"VocabularyRescorer"};
    CtcKeywordSpotter spotter;
    CustomVocabularyContext vocabulary;
    std::shared_ptr<const CtcTokenizer> ctcTokenizer;
    bool debugMode = false;
    bool useBKTree = ContextBiasingConstants::useBkTree;
    std::optional<BKTree> bkTree;
    int bkTreeMaxDistance = ContextBiasingConstants::bkTreeMaxDistance;
    Config config;

    // Words never replaced on their own, and the function words that make a
    // multi-word span need a closer match. Built once, on first use.
    static const std::unordered_set<std::string>& stopwords();
    static const std::unordered_set<std::string>& multiWordStopwords();

    // Token pieces to words: a piece with a boundary mark starts a word,
    // others continue it; "<blank>" and "<pad>" are left out.
    static std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& tokenTimings);

    // Lower-cased; letters, marks, numbers, "'" and "-" kept; runs of space,
    // tab and line feed become one space; everything else dropped.
    static std::string normalizeForSimilarity(std::string_view text);
    // 1 - edit distance / longer length, over lower-cased characters.
    static float stringSimilarity(std::string_view first, std::string_view second);

    // User-perceived characters (grapheme clusters) of the text.
    static std::size_t characterCount(std::string_view text);

    // Terms resembling the word alone or with up to three following words,
    // best first.
    std::vector<CandidateMatch>
    findCandidateTermsForWord(std::string_view normalizedWord,
                              const std::vector<std::string>& adjacentNormalized,
                              float minSimilarity) const;

    // The term against the words as heard, both scored over the span's
    // frames widened by the margin. Never throws.
    CTCMatchResult evaluateCTCMatch(const CTCMatchCandidate& candidate,
                                    const std::vector<std::vector<float>>& logProbs,
                                    double frameDuration, float cbw, double marginSeconds) const;

    StopwordDecision checkStopwordRules(std::string_view normalizedWord, int spanLength,
                                        const std::vector<std::string>& spanWords,
                                        std::string_view vocabTerm, float currentSimilarity) const;
    float checkLengthRatioRules(std::string_view normalizedWord, std::string_view vocabTerm,
                                float currentSimilarity, float minSimilarity) const;
    static std::string preserveCapitalization(std::string_view original,
                                              std::string_view replacement);

    std::set<std::string> buildVocabularyNormalizedSet() const;
    std::vector<NormalizedForm> buildNormalizedForms(const CustomVocabularyTerm& term) const;

    // The window's words corrected towards the vocabulary: the word-centric
    // pass when useBKTree is set, the term-centric pass otherwise.
    RescoreOutput ctcTokenRescore(const std::string& transcript,
                                  const std::vector<TokenTiming>& tokenTimings,
                                  const std::vector<std::vector<float>>& logProbs,
                                  double frameDuration, float cbw, double marginSeconds,
                                  float minSimilarity) const;

    RescoreOutput rescoreWithConstrainedCTCWordCentric(
        const std::string& transcript, const std::vector<WordTiming>& wordTimings,
        const std::vector<std::vector<float>>& logProbs, double frameDuration, float cbw,
        double marginSeconds, float minSimilarity) const;
    RescoreOutput rescoreWithConstrainedCTCTermCentric(
        const std::string& transcript, const std::vector<WordTiming>& wordTimings,
        const std::vector<std::vector<float>>& logProbs, double frameDuration, float cbw,
        double marginSeconds, float minSimilarity) const;

    // Orders the proposals, applies each whose words are all still free and
    // rebuilds the text with single spaces.
    RescoreOutput finalizeReplacements(std::vector<PendingReplacement> pendingReplacements,
                                       std::vector<WordTiming>& modifiedWords,
                                       std::set<int>& replacedIndices,
                                       std::vector<RescoringResult>& replacements) const;

    // Indices of the words overlapping [start, end], or of the word whose
    // midpoint is nearest when none overlaps.
    static std::vector<int> wordIndices(const std::vector<WordTiming>& wordTimings, double start,
                                        double end);

    // Proposals anchored on keyword-spotter detections, judged like the
    // others and appended to the pending ones.
    void
    collectSpotterAnchoredCandidates(const std::vector<WordTiming>& wordTimings,
                                     const std::vector<std::vector<float>>& logProbs,
                                     double frameDuration, float cbw, double marginSeconds,
                                     const std::set<std::string>& vocabularyNormalizedSet,
                                     std::vector<PendingReplacement>& pendingReplacements) const;

private:
    // The term-centric pass's scan of one window, term by term.
    class TermCentricScan;

    void debug(const std::string& message) const;
    // The term's CTC ids, else its ids; absent when neither is usable.
    static std::optional<std::vector<std::int64_t>>
    usableTokenIds(const CustomVocabularyTerm& term);
    // Guard and acceptance shared by the passes.
    void judge(CTCMatchCandidate candidate, const std::vector<std::vector<float>>& logProbs,
               double frameDuration, float cbw, double marginSeconds,
               std::vector<PendingReplacement>& pendingReplacements) const;
};

} // namespace kestrune
