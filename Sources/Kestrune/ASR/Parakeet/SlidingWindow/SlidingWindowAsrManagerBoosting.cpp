// Custom-vocabulary boosting of confirmed windows: keyword spotting over the
// window's audio, then the rescorer's pass over the window's words.

#include "SlidingWindowAsrManager.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kestrune {

namespace {

constexpr double rescoringMarginSeconds = 0.5;

} // namespace

// Stores the settings in two steps with the lock released in between, because creating the
// rescorer loads a tokenizer and would otherwise hold up everyone reading the transcripts. On a
// first configuration boosting stays off until the second step, since boostingCopy() wants the
// rescorer too.
void SlidingWindowAsrManager::configureVocabularyBoosting(
    const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
    std::optional<VocabularyRescorer::Config> config) {
    const auto termCount = int(vocabulary.terms().size());
    CtcKeywordSpotter spotter(ctcModels, std::int64_t(ctcModels.vocabulary.size()));
    {
        const std::lock_guard lock(mutex_);
        customVocabulary_ = vocabulary;
        // Stored as a copy, because the local spotter is moved into the rescorer below.
        ctcSpotter_ = spotter;
        vocabSizeConfig_ = ContextBiasingConstants::rescorerConfig(termCount);
    }
    const VocabularyRescorer::Config rescorerConfig =
        config.value_or(VocabularyRescorer::Config{true, 3});
    VocabularyRescorer rescorer =
        VocabularyRescorer::create(std::move(spotter), vocabulary, rescorerConfig,
                                   CtcModels::defaultCacheDirectory(ctcModels.variant));
    {
        const std::lock_guard lock(mutex_);
        vocabularyRescorer_ = std::move(rescorer);
    }
    logger_.info("Vocabulary boosting configured with " + std::to_string(termCount) +
                 " terms (isLargeVocab: " + (termCount > 10 ? "true" : "false") + ")");
}

// Hands out copies so that a window can be rescored without the lock, unaffected by a vocabulary
// configured meanwhile. The size thresholds may be absent; the rescoring then uses its own
// fallbacks.
std::optional<SlidingWindowAsrManager::Boosting> SlidingWindowAsrManager::boostingCopy() const {
    if (!ctcSpotter_ || !vocabularyRescorer_ || !customVocabulary_) {
        return std::nullopt;
    }
    return Boosting{*ctcSpotter_, *vocabularyRescorer_, *customVocabulary_, vocabSizeConfig_};
}

// Spots the vocabulary in the window's audio, groups the tokens into timed words and lets the
// rescorer weigh one against the other. An empty result means there is no changed text to use,
// whether for lack of input, a failed spotting or no replacement; a returned output has
// wasModified set.
std::optional<VocabularyRescorer::RescoreOutput>
SlidingWindowAsrManager::applyVocabularyRescoring(const Boosting& boosting, const std::string& text,
                                                  const std::vector<TokenTiming>& tokenTimings,
                                                  std::span<const float> windowSamples) const {
    // Without timings there are no words to place in the audio, so the costly spotting is not even
    // started.
    if (tokenTimings.empty()) {
        return std::nullopt;
    }
    CtcKeywordSpotter::SpotKeywordsResult spotted;
    // Only the spotting is covered: its failure costs this window its boosting but not its text.
    // Exceptions from the rescorer below go on to the caller.
    try {
        spotted = boosting.spotter.spotKeywordsWithLogProbs(windowSamples, boosting.vocabulary,
                                                            std::nullopt);
    } catch (const std::exception& error) {
        logger_.warning(std::string("Vocabulary rescoring failed: ") + error.what());
        return std::nullopt;
    }
    if (spotted.logProbs.empty()) {
        logger_.debug("Vocabulary rescoring skipped: no log probs from CTC");
        return std::nullopt;
    }

    // The stricter threshold wins, so a vocabulary can raise the minimum but not lower it: 0.5
    // against 0.6 gives 0.6, and 0.5 against 0.4 stays at 0.5.
    const float minSimilarity =
        std::max(boosting.sizeConfig ? boosting.sizeConfig->minSimilarity : 0.5F,
                 boosting.vocabulary.minSimilarity());
    const float cbw = boosting.sizeConfig ? boosting.sizeConfig->cbw : 4.5F;
    const std::vector<VocabularyRescorer::WordTiming> words =
        VocabularyRescorer::buildWordTimings(tokenTimings);
    const VocabularyRescorer& rescorer = boosting.rescorer;
    // Both variants take the same arguments; the rescorer's own useBKTree flag picks between them.
    VocabularyRescorer::RescoreOutput output =
        rescorer.useBKTree
            ? rescorer.rescoreWithConstrainedCTCWordCentric(text, words, spotted.logProbs,
                                                            spotted.frameDuration, cbw,
                                                            rescoringMarginSeconds, minSimilarity)
            : rescorer.rescoreWithConstrainedCTCTermCentric(text, words, spotted.logProbs,
                                                            spotted.frameDuration, cbw,
                                                            rescoringMarginSeconds, minSimilarity);
    if (!output.wasModified) {
        return std::nullopt;
    }
    logger_.info("Vocabulary rescoring applied " + std::to_string(output.replacements.size()) +
                 " replacement(s) in streaming chunk");
    for (const VocabularyRescorer::RescoringResult& replacement : output.replacements) {
        // The list can hold candidates that were turned down, and those are left out of the log.
        if (replacement.shouldReplace) {
            logger_.debug("  '" + replacement.originalWord + "' \u2192 '" +
                          replacement.replacementWord.value_or("") + "'");
        }
    }
    return output;
}

} // namespace kestrune
