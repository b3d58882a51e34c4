#include "Kestrune/Shared/Text/FloatText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "VocabularyRescorer.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The rescoring passes over one window, their finalisation and the rescue
// anchored on keyword-spotter detections.
namespace kestrune {

namespace {

using WordTiming = VocabularyRescorer::WordTiming;

std::string joinedWords(const std::vector<WordTiming>& words, int first, int count) {
    std::string result;
    for (int index = first; index < first + count; ++index) {
        if (index > first) {
            result += ' ';
        }
        result += words[static_cast<std::size_t>(index)].word;
    }
    return result;
}

std::vector<int> consecutive(int first, int count) {
    std::vector<int> indices(static_cast<std::size_t>(count));
    for (int offset = 0; offset < count; ++offset) {
        indices[static_cast<std::size_t>(offset)] = first + offset;
    }
    return indices;
}

float bestSimilarity(std::string_view text, const std::vector<std::string>& forms) {
    float best = 0;
    for (const std::string& form : forms) {
        best = std::max(best, VocabularyRescorer::stringSimilarity(text, form));
    }
    return best;
}

VocabularyRescorer::RescoreOutput unchanged(const std::string& transcript) {
    return {transcript, {}, false};
}

} // namespace

std::optional<std::vector<std::int64_t>>
VocabularyRescorer::usableTokenIds(const CustomVocabularyTerm& term) {
    const auto& ids = term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
    if (!ids || ids->empty()) {
        return std::nullopt;
    }
    return ids;
}

void VocabularyRescorer::judge(CTCMatchCandidate candidate,
                               const std::vector<std::vector<float>>& logProbs,
                               double frameDuration, float cbw, double marginSeconds,
                               std::vector<PendingReplacement>& pendingReplacements) const {
    CTCMatchResult result =
        evaluateCTCMatch(candidate, logProbs, frameDuration, cbw, marginSeconds);
    if (result.shouldReplace) {
        const float similarity = candidate.similarity;
        pendingReplacements.push_back(
            PendingReplacement{std::move(candidate), std::move(result), similarity});
    }
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::ctcTokenRescore(
    const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
    const std::vector<std::vector<float>>& logProbs, double frameDuration, float cbw,
    double marginSeconds, float minSimilarity) const {
    const std::vector<WordTiming> wordTimings = buildWordTimings(tokenTimings);
    if (useBKTree) {
        return rescoreWithConstrainedCTCWordCentric(
            transcript, wordTimings, logProbs, frameDuration, cbw, marginSeconds, minSimilarity);
    }
    return rescoreWithConstrainedCTCTermCentric(transcript, wordTimings, logProbs, frameDuration,
                                                cbw, marginSeconds, minSimilarity);
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::rescoreWithConstrainedCTCTermCentric(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings,
    const std::vector<std::vector<float>>& logProbs, double frameDuration, float cbw,
    double marginSeconds, float minSimilarity) const {
    if (wordTimings.empty() || logProbs.empty()) {
        return unchanged(transcript);
    }
    const auto wordCount = static_cast<int>(wordTimings.size());
    if (debugMode) {
        debug("=== VocabularyRescorer (Constrained CTC - Term-Centric) ===");
        debug("Words: " + std::to_string(wordCount) +
              ", Frames: " + std::to_string(logProbs.size()));
        debug("Frame duration: " + FloatText::fixed(frameDuration, 4) + "s");
        debug("CBW: " + FloatText::shortest(cbw) +
              ", Margin: " + FloatText::decimal(marginSeconds) +
              "s, MinSimilarity: " + FloatText::shortest(minSimilarity));
    }
    std::vector<WordTiming> modifiedWords = wordTimings;
    std::set<int> replacedIndices;
    std::vector<RescoringResult> replacements;
    std::vector<PendingReplacement> pendingReplacements;
    const std::set<std::string> vocabularyNormalizedSet = buildVocabularyNormalizedSet();
    std::vector<std::string> normalizedWords;
    normalizedWords.reserve(wordTimings.size());
    for (const WordTiming& word : wordTimings) {
        normalizedWords.push_back(normalizeForSimilarity(word.word));
    }
    const auto normalizedAt = [&normalizedWords](int index) -> const std::string& {
        return normalizedWords[static_cast<std::size_t>(index)];
    };

    for (const CustomVocabularyTerm& term : vocabulary.terms()) {
        const std::size_t termLength = characterCount(term.text());
        if (termLength < static_cast<std::size_t>(vocabulary.minTermLength())) {
            debug("  Skipping '" + term.text() + "': too short (" + std::to_string(termLength) +
                  " < " + std::to_string(vocabulary.minTermLength()) + " chars)");
            continue;
        }
        const std::optional<std::vector<std::int64_t>> tokens = usableTokenIds(term);
        if (!tokens) {
            continue;
        }
        const std::vector<NormalizedForm> forms = buildNormalizedForms(term);
        if (forms.empty()) {
            continue;
        }
        const std::string termNormalized = normalizeForSimilarity(term.text());
        std::set<std::string> formSet;
        std::vector<std::string> multiWordForms;
        std::vector<std::string> oneWordForms;
        int smallestCount = std::numeric_limits<int>::max();
        int largestCount = 0;
        for (const NormalizedForm& form : forms) {
            formSet.insert(form.normalized);
            if (form.wordCount >= 2) {
                multiWordForms.push_back(form.normalized);
                smallestCount = std::min(smallestCount, form.wordCount);
                largestCount = std::max(largestCount, form.wordCount);
            } else if (form.wordCount == 1) {
                oneWordForms.push_back(form.normalized);
            }
        }
        const auto readsAsOtherTerm = [&](const std::string& text) {
            return vocabularyNormalizedSet.contains(text) && !formSet.contains(text);
        };
        const auto propose = [&](int first, int span, std::string phrase, float similarity) {
            judge(
                CTCMatchCandidate{std::move(phrase), term.text(), *tokens, similarity, span,
                                  consecutive(first, span),
                                  wordTimings[static_cast<std::size_t>(first)].startTime,
                                  wordTimings[static_cast<std::size_t>(first + span - 1)].endTime},
                logProbs, frameDuration, cbw, marginSeconds, pendingReplacements);
        };

        if (!multiWordForms.empty()) {
            const int minSpan = std::max(2, smallestCount);
            const int maxSpan = std::min(4, largestCount + 1);
            if (minSpan > maxSpan) {
                continue;
            }
            const float threshold = std::max(minSimilarity, 0.55f);
            for (int span = minSpan; span <= std::min(maxSpan, wordCount); ++span) {
                for (int first = 0; first + span <= wordCount; ++first) {
                    std::string phrase = joinedWords(wordTimings, first, span);
                    const std::string normalized = normalizeForSimilarity(phrase);
                    if (normalized.empty() || normalized == termNormalized) {
                        continue;
                    }
                    if (readsAsOtherTerm(normalized)) {
                        debug("  [MULTI] Skipping '" + term.text() + "': phrase '" + phrase +
                              "' matches another vocab term");
                        continue;
                    }
                    const float similarity = bestSimilarity(normalized, multiWordForms);
                    if (similarity >= threshold) {
                        propose(first, span, std::move(phrase), similarity);
                    }
                }
            }
        }

        if (oneWordForms.empty()) {
            continue;
        }
        const auto nearsForm = [&oneWordForms](const std::string& text) {
            return std::ranges::any_of(oneWordForms, [&text](const std::string& form) {
                return stringSimilarity(text, form) >= 0.9f;
            });
        };
        for (int index = 0; index < wordCount; ++index) {
            const std::string& normalized = normalizedAt(index);
            if (normalized.empty() || normalized == termNormalized) {
                continue;
            }
            if (readsAsOtherTerm(normalized)) {
                debug("  Skipping '" + term.text() + "': word '" +
                      wordTimings[static_cast<std::size_t>(index)].word +
                      "' matches another vocab term");
                continue;
            }
            float best = bestSimilarity(normalized, oneWordForms);
            int span = 1;
            const bool hasNext = index + 1 < wordCount && !normalizedAt(index + 1).empty();
            if (hasNext) {
                const std::string& next = normalizedAt(index + 1);
                if (termLength >= 4 && !nearsForm(next)) {
                    for (const std::string& form : oneWordForms) {
                        const float combined = stringSimilarity(normalized + next, form);
                        if (combined > best) {
                            best = combined;
                            span = 2;
                        }
                    }
                }
                const bool hasSecond = index + 2 < wordCount && !normalizedAt(index + 2).empty();
                if (hasSecond && termLength >= 8 && !nearsForm(next) &&
                    !nearsForm(normalizedAt(index + 2))) {
                    const std::string joined = normalized + next + normalizedAt(index + 2);
                    for (const std::string& form : oneWordForms) {
                        const float combined = stringSimilarity(joined, form);
                        if (combined > best) {
                            best = combined;
                            span = 3;
                        }
                    }
                }
            }
            float threshold = minSimilarity;
            if (span == 1) {
                threshold = checkLengthRatioRules(normalized, term.text(), best, threshold);
                if (checkStopwordRules(normalized, 1, {normalized}, term.text(), threshold)
                        .shouldSkip) {
                    continue;
                }
            } else {
                threshold = std::max(threshold, 0.55f);
                const std::vector<std::string> spanWords(normalizedWords.begin() + index,
                                                         normalizedWords.begin() + index + span);
                threshold = checkStopwordRules(normalized, span, spanWords, term.text(), threshold)
                                .adjustedMinSimilarity;
            }
            if (best < threshold) {
                continue;
            }
            propose(index, span,
                    span == 1 ? wordTimings[static_cast<std::size_t>(index)].word
                              : joinedWords(wordTimings, index, span),
                    best);
        }
    }

    if (vocabulary.terms().size() <=
        static_cast<std::size_t>(ContextBiasingConstants::largeVocabThreshold)) {
        collectSpotterAnchoredCandidates(wordTimings, logProbs, frameDuration, cbw, marginSeconds,
                                         vocabularyNormalizedSet, pendingReplacements);
    }
    return finalizeReplacements(std::move(pendingReplacements), modifiedWords, replacedIndices,
                                replacements);
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::rescoreWithConstrainedCTCWordCentric(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings,
    const std::vector<std::vector<float>>& logProbs, double frameDuration, float cbw,
    double marginSeconds, float minSimilarity) const {
    if (wordTimings.empty() || logProbs.empty()) {
        return unchanged(transcript);
    }
    const auto wordCount = static_cast<int>(wordTimings.size());
    if (debugMode) {
        debug("=== VocabularyRescorer (Constrained CTC - Word-Centric) ===");
        debug("Words: " + std::to_string(wordCount) +
              ", Frames: " + std::to_string(logProbs.size()) +
              ", Vocab: " + std::to_string(vocabulary.terms().size()));
        debug("Frame duration: " + FloatText::fixed(frameDuration, 4) + "s");
        debug("CBW: " + FloatText::shortest(cbw) +
              ", Margin: " + FloatText::decimal(marginSeconds) +
              "s, MinSimilarity: " + FloatText::shortest(minSimilarity));
        debug(std::string("Mode: ") +
              (useBKTree ? "BK-tree O(W \u00d7 log V)" : "Linear scan O(W \u00d7 V)"));
    }
    std::vector<WordTiming> modifiedWords = wordTimings;
    std::set<int> replacedIndices;
    std::vector<RescoringResult> replacements;
    std::vector<PendingReplacement> pendingReplacements;
    const std::set<std::string> vocabularyNormalizedSet = buildVocabularyNormalizedSet();
    std::vector<std::string> norm;
    norm.reserve(wordTimings.size());
    for (const WordTiming& word : wordTimings) {
        norm.push_back(normalizeForSimilarity(word.word));
    }

    for (int index = 0; index < wordCount; ++index) {
        const std::string& word = norm[static_cast<std::size_t>(index)];
        if (word.empty()) {
            continue;
        }
        std::vector<std::string> adjacent;
        for (int next = index + 1; next < std::min(index + 4, wordCount); ++next) {
            if (norm[static_cast<std::size_t>(next)].empty()) {
                break;
            }
            adjacent.push_back(norm[static_cast<std::size_t>(next)]);
        }
        const std::vector<CandidateMatch> candidates =
            findCandidateTermsForWord(word, adjacent, minSimilarity);
        if (candidates.empty()) {
            continue;
        }
        if (debugMode) {
            std::string line = "  '" + wordTimings[static_cast<std::size_t>(index)].word +
                               "': " + std::to_string(candidates.size()) + " candidates";
            for (std::size_t shown = 0; shown < std::min<std::size_t>(candidates.size(), 5);
                 ++shown) {
                line += " '" + candidates[shown].term.text() +
                        "'=" + FloatText::fixed(candidates[shown].similarity, 2) + "/" +
                        std::to_string(candidates[shown].spanLength);
            }
            debug(line);
        }
        for (const CandidateMatch& candidate : candidates) {
            const CustomVocabularyTerm& term = candidate.term;
            const int span = candidate.spanLength;
            const std::optional<std::vector<std::int64_t>> tokens = usableTokenIds(term);
            if (characterCount(term.text()) <
                    static_cast<std::size_t>(vocabulary.minTermLength()) ||
                !tokens || index + span > wordCount) {
                continue;
            }
            const std::vector<std::string> spanWords(norm.begin() + index,
                                                     norm.begin() + index + span);
            std::string phrase = span == 1 ? wordTimings[static_cast<std::size_t>(index)].word
                                           : joinedWords(wordTimings, index, span);
            std::string normalized;
            for (const std::string& spanWord : spanWords) {
                normalized += (normalized.empty() ? "" : " ") + spanWord;
            }
            if (normalized == normalizeForSimilarity(term.text())) {
                continue;
            }
            if (vocabularyNormalizedSet.contains(normalized)) {
                const std::vector<NormalizedForm> forms = buildNormalizedForms(term);
                const bool ownForm = std::ranges::any_of(forms, [&normalized](const auto& form) {
                    return form.normalized == normalized;
                });
                if (!ownForm) {
                    debug("  Skipping '" + term.text() + "': phrase '" + phrase +
                          "' matches another vocab term");
                    continue;
                }
            }
            float threshold = minSimilarity;
            if (span == 1) {
                threshold =
                    checkLengthRatioRules(word, term.text(), candidate.similarity, threshold);
                if (checkStopwordRules(word, 1, spanWords, term.text(), threshold).shouldSkip) {
                    continue;
                }
            } else {
                threshold = std::max(threshold, 0.55f);
                threshold = checkStopwordRules(word, span, spanWords, term.text(), threshold)
                                .adjustedMinSimilarity;
            }
            if (candidate.similarity < threshold) {
                continue;
            }
            judge(
                CTCMatchCandidate{std::move(phrase), term.text(), *tokens, candidate.similarity,
                                  span, consecutive(index, span),
                                  wordTimings[static_cast<std::size_t>(index)].startTime,
                                  wordTimings[static_cast<std::size_t>(index + span - 1)].endTime},
                logProbs, frameDuration, cbw, marginSeconds, pendingReplacements);
        }
    }
    return finalizeReplacements(std::move(pendingReplacements), modifiedWords, replacedIndices,
                                replacements);
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::finalizeReplacements(
    std::vector<PendingReplacement> pendingReplacements, std::vector<WordTiming>& modifiedWords,
    std::set<int>& replacedIndices, std::vector<RescoringResult>& replacements) const {
    const auto bucket = [](float similarity) {
        return std::round(similarity / 0.05f);
    };
    std::stable_sort(pendingReplacements.begin(), pendingReplacements.end(),
                     [&bucket](const PendingReplacement& left, const PendingReplacement& right) {
                         const float leftBucket = bucket(left.similarity);
                         const float rightBucket = bucket(right.similarity);
                         if (leftBucket != rightBucket) {
                             return leftBucket > rightBucket;
                         }
                         if (left.candidate.spanLength != right.candidate.spanLength) {
                             return left.candidate.spanLength < right.candidate.spanLength;
                         }
                         return left.similarity > right.similarity;
                     });
    for (const PendingReplacement& pending : pendingReplacements) {
        const std::vector<int>& indices = pending.candidate.spanIndices;
        const bool claimable = !indices.empty() && std::ranges::none_of(indices, [&](int index) {
            return replacedIndices.contains(index) || index < 0 ||
                   static_cast<std::size_t>(index) >= modifiedWords.size();
        });
        if (!claimable) {
            continue;
        }
        for (const int index : indices) {
            modifiedWords[static_cast<std::size_t>(index)].word =
                index == indices.front() ? pending.result.replacement : std::string();
            replacedIndices.insert(index);
        }
        replacements.push_back(
            RescoringResult{pending.candidate.originalPhrase, pending.result.originalScore,
                            pending.result.replacement, pending.result.boostedVocabScore, true,
                            pending.result.reason});
    }
    std::string text;
    for (const WordTiming& word : modifiedWords) {
        if (!word.word.empty()) {
            text += (text.empty() ? "" : " ") + word.word;
        }
    }
    debug("Final: " + text);
    debug("Replacements: " + std::to_string(replacements.size()));
    debug(std::string(43, '='));
    return {text, replacements, !replacements.empty()};
}

std::vector<int> VocabularyRescorer::wordIndices(const std::vector<WordTiming>& wordTimings,
                                                 double start, double end) {
    if (wordTimings.empty() || std::isnan(start) || std::isnan(end) || !(start < end)) {
        return {};
    }
    std::vector<int> recorded;
    for (std::size_t index = 0; index < wordTimings.size(); ++index) {
        const WordTiming& word = wordTimings[index];
        if (word.endTime < start) {
            continue;
        }
        if (word.startTime > end) {
            break;
        }
        // Times that are not numbers overlap nothing.
        if (word.endTime >= start && word.startTime <= end) {
            recorded.push_back(static_cast<int>(index));
        }
    }
    if (recorded.empty()) {
        const double middle = (start + end) / 2;
        std::optional<int> nearest;
        double nearestDistance = std::numeric_limits<double>::infinity();
        for (std::size_t index = 0; index < wordTimings.size(); ++index) {
            const double distance =
                std::abs((wordTimings[index].startTime + wordTimings[index].endTime) / 2 - middle);
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = static_cast<int>(index);
            }
        }
        return nearest ? std::vector<int>{*nearest} : std::vector<int>{};
    }
    std::size_t run = 1;
    while (run < recorded.size() && recorded[run] == recorded[run - 1] + 1) {
        ++run;
    }
    recorded.resize(run);
    return recorded;
}

void VocabularyRescorer::collectSpotterAnchoredCandidates(
    const std::vector<WordTiming>& wordTimings, const std::vector<std::vector<float>>& logProbs,
    double frameDuration, float cbw, double marginSeconds,
    const std::set<std::string>& vocabularyNormalizedSet,
    std::vector<PendingReplacement>& pendingReplacements) const {
    std::vector<CtcKeywordSpotter::KeywordDetection> detections =
        spotter.spotKeywordsFromLogProbs(logProbs, frameDuration, vocabulary, -10.0f).detections;
    std::stable_sort(detections.begin(), detections.end(),
                     [](const auto& left, const auto& right) { return left.score > right.score; });
    std::set<std::string> seenKeys;
    for (const CtcKeywordSpotter::KeywordDetection& detection : detections) {
        const CustomVocabularyTerm& term = detection.term;
        if (characterCount(term.text()) < static_cast<std::size_t>(vocabulary.minTermLength())) {
            continue;
        }
        const std::vector<int> indices =
            wordIndices(wordTimings, detection.startTime, detection.endTime);
        if (indices.empty() || indices.size() > 4) {
            continue;
        }
        const std::string key = term.textLowercased() + ":" + std::to_string(indices.front()) +
                                ":" + std::to_string(indices.size());
        if (!seenKeys.insert(key).second) {
            continue;
        }
        const auto span = static_cast<int>(indices.size());
        const std::string phrase = joinedWords(wordTimings, indices.front(), span);
        const std::string normalized = normalizeForSimilarity(phrase);
        std::vector<std::string> forms;
        for (const NormalizedForm& form : buildNormalizedForms(term)) {
            forms.push_back(form.normalized);
        }
        const bool isOwnForm = std::ranges::find(forms, normalized) != forms.end();
        if (vocabularyNormalizedSet.contains(normalized) && !isOwnForm) {
            continue;
        }
        if (isOwnForm || normalized == normalizeForSimilarity(term.text())) {
            continue;
        }
        const std::optional<std::vector<std::int64_t>> tokens = usableTokenIds(term);
        if (!tokens) {
            continue;
        }
        const bool allStopwords = std::ranges::all_of(indices, [&](int index) {
            return stopwords().contains(
                normalizeForSimilarity(wordTimings[static_cast<std::size_t>(index)].word));
        });
        if (allStopwords) {
            continue;
        }
        const float similarity = bestSimilarity(normalized, forms);
        CTCMatchCandidate candidate{
            phrase,
            term.text(),
            *tokens,
            similarity,
            span,
            indices,
            wordTimings[static_cast<std::size_t>(indices.front())].startTime,
            wordTimings[static_cast<std::size_t>(indices.back())].endTime};
        CTCMatchResult result =
            evaluateCTCMatch(candidate, logProbs, frameDuration, cbw, marginSeconds);
        if (result.shouldReplace) {
            debug("  [SPOTTER-RESCUE] '" + phrase + "' -> '" + term.text() +
                  "' (spotter=" + FloatText::fixed(detection.score, 2) +
                  ", sim=" + FloatText::fixed(similarity, 2) + ")");
            pendingReplacements.push_back(
                PendingReplacement{std::move(candidate), std::move(result), similarity});
        }
    }
}

} // namespace kestrune
