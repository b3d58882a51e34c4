/*
 * Replaces misheard words in one transcript window with vocabulary terms when evaluateCTCMatch
 * accepts the swap. ctcTokenRescore turns token timings into words and hands them to one of two
 * passes: one takes each term and looks for words that resemble it, the other takes each word and
 * looks up terms. Both read the original words and append accepted proposals to a pending list, so
 * overlapping proposals can coexist while scanning. For smaller vocabularies the term-centric pass
 * also adds proposals placed by keyword detections. finalizeReplacements must come last: it ranks
 * the whole list, settles overlaps and rebuilds the text.
 */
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

// Joins the words as written, not normalized, with single spaces. The range first to first + count
// - 1 must lie inside `words`, since nothing is checked here; a count of zero gives an empty
// string.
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

// The word indices of a span in ascending order: first 5 and count 3 give 5, 6, 7. The count must
// not be negative, because it becomes the vector's size.
std::vector<int> consecutive(int first, int count) {
    std::vector<int> indices(static_cast<std::size_t>(count));
    for (int offset = 0; offset < count; ++offset) {
        indices[static_cast<std::size_t>(offset)] = first + offset;
    }
    return indices;
}

// The maximum starts at 0, so an empty list of forms yields 0, which no positive threshold
// accepts.
float bestSimilarity(std::string_view text, const std::vector<std::string>& forms) {
    float best = 0;
    for (const std::string& form : forms) {
        best = std::max(best, VocabularyRescorer::stringSimilarity(text, form));
    }
    return best;
}

// The early exit for a window without words or frames: the caller's transcript goes back verbatim,
// with no replacements and the flag false.
VocabularyRescorer::RescoreOutput unchanged(const std::string& transcript) {
    return {transcript, {}, false};
}

// Keeps one entry per word, even where normalization leaves nothing, so that an index into the
// result is also an index into the word timings. Dropping the empty entries would shift later
// spans onto the wrong words.
std::vector<std::string> normalizedWords(const std::vector<WordTiming>& words) {
    std::vector<std::string> normalized;
    normalized.reserve(words.size());
    for (const WordTiming& word : words) {
        normalized.push_back(VocabularyRescorer::normalizeForSimilarity(word.word));
    }
    return normalized;
}

// The header lines both passes trace after their first: the frame
// duration, the boosting weight, the margin and the minimum similarity.
std::vector<std::string> passSettingsTrace(double frameDuration, float cbw, double marginSeconds,
                                           float minSimilarity) {
    return {"Frame duration: " + FloatText::fixed(frameDuration, 4) + "s",
            "CBW: " + FloatText::shortest(cbw) + ", Margin: " + FloatText::decimal(marginSeconds) +
                "s, MinSimilarity: " + FloatText::shortest(minSimilarity)};
}

// The proposal that words `first` to `first + span - 1`, read as `phrase`,
// are the term.
VocabularyRescorer::CTCMatchCandidate spanCandidate(const std::vector<WordTiming>& words, int first,
                                                    int span, std::string phrase,
                                                    const CustomVocabularyTerm& term,
                                                    const std::vector<std::int64_t>& tokens,
                                                    float similarity) {
    // The span must hold at least one word, as the candidate takes its start time from the first
    // word and its end time from the last. The term's own text is what is proposed, even when the
    // similarity came from another of its forms.
    return {std::move(phrase),
            term.text(),
            tokens,
            similarity,
            span,
            consecutive(first, span),
            words[static_cast<std::size_t>(first)].startTime,
            words[static_cast<std::size_t>(first + span - 1)].endTime};
}

// The similarity a proposal of `span` words needs by the threshold ladder:
// for one word the length-ratio rule, and a stopword is never replaced
// (absent); for more, at least 0.55, raised when the span holds a function
// word.
std::optional<float> ladderThreshold(const VocabularyRescorer& rescorer,
                                     const std::string& normalizedWord, int span,
                                     const std::vector<std::string>& spanWords,
                                     const std::string& termText, float similarity,
                                     float minSimilarity) {
    if (span == 1) {
        // The length-ratio rule runs first because its threshold is an input to the stopword check
        // below; the similarity itself is compared with the returned value by the caller.
        const float threshold =
            rescorer.checkLengthRatioRules(normalizedWord, termText, similarity, minSimilarity);
        if (rescorer.checkStopwordRules(normalizedWord, 1, spanWords, termText, threshold)
                .shouldSkip) {
            // Absent is different from a high threshold: callers drop the proposal whatever its
            // similarity.
            return std::nullopt;
        }
        return threshold;
    }
    // The floor is applied before the stopword rules adjust it. A minSimilarity of 0.5 enters as
    // 0.55, while 0.7 enters as 0.7.
    return rescorer
        .checkStopwordRules(normalizedWord, span, spanWords, termText,
                            std::max(minSimilarity, 0.55f))
        .adjustedMinSimilarity;
}

// A term's written forms as the term-centric pass compares them: all
// normalized forms, those of two or more words with their word-count range,
// and those of one word.
struct TermForms {
    std::string termNormalized;
    // Used for exact lookups, to tell whether a text found in the vocabulary set belongs to this
    // term or to another.
    std::set<std::string> formSet;
    std::vector<std::string> multiWordForms;
    std::vector<std::string> oneWordForms;
    // Starts at the largest int so that the first multi-word form sets it. Without such a form the
    // range stays inverted, so callers must check that multiWordForms is not empty before using
    // it.
    int smallestMultiWordCount = std::numeric_limits<int>::max();
    int largestMultiWordCount = 0;
};

// Sorts the forms by word count. A form counted as zero words enters formSet alone, so it can
// identify the term's own text but is not compared for similarity.
TermForms termForms(const std::vector<VocabularyRescorer::NormalizedForm>& forms,
                    std::string termNormalized) {
    TermForms result;
    result.termNormalized = std::move(termNormalized);
    for (const VocabularyRescorer::NormalizedForm& form : forms) {
        result.formSet.insert(form.normalized);
        if (form.wordCount >= 2) {
            result.multiWordForms.push_back(form.normalized);
            result.smallestMultiWordCount = std::min(result.smallestMultiWordCount, form.wordCount);
            result.largestMultiWordCount = std::max(result.largestMultiWordCount, form.wordCount);
        } else if (form.wordCount == 1) {
            result.oneWordForms.push_back(form.normalized);
        }
    }
    return result;
}

} // namespace

std::optional<std::vector<std::int64_t>>
VocabularyRescorer::usableTokenIds(const CustomVocabularyTerm& term) {
    // The fallback to tokenIds applies when the CTC ids are absent. CTC ids that are present but
    // empty do not fall back; they make the term unusable just below.
    const auto& ids = term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
    if (!ids || ids->empty()) {
        return std::nullopt;
    }
    return ids;
}

// Takes the candidate by value because an accepted one is moved into the pending list. A rejected
// one leaves no trace there, so later ranking sees accepted proposals alone.
void VocabularyRescorer::judge(CTCMatchCandidate candidate,
                               const std::vector<std::vector<float>>& logProbs,
                               double frameDuration, float cbw, double marginSeconds,
                               std::vector<PendingReplacement>& pendingReplacements) const {
    CTCMatchResult result =
        evaluateCTCMatch(candidate, logProbs, frameDuration, cbw, marginSeconds);
    if (result.shouldReplace) {
        // Read before the candidate is moved from. The copy stored beside it is the value
        // finalizeReplacements sorts on.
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
    // This flag alone selects the pass. The vocabulary's size does not enter here; it matters
    // later, inside the term-centric pass, for the spotter step.
    if (useBKTree) {
        return rescoreWithConstrainedCTCWordCentric(
            transcript, wordTimings, logProbs, frameDuration, cbw, marginSeconds, minSimilarity);
    }
    return rescoreWithConstrainedCTCTermCentric(transcript, wordTimings, logProbs, frameDuration,
                                                cbw, marginSeconds, minSimilarity);
}

// The term-centric pass over one window: each term's multi-word forms
// against every run of two to four words, its one-word forms against every
// word and against two or three words written together; the survivors of
// the guards and the threshold ladder are judged and appended to the
// pending replacements.
class VocabularyRescorer::TermCentricScan {
public:
    // Normalizes the window's words once, so scanning many terms does not repeat that work. The
    // other inputs are kept as references, including the pending list it appends to, so the scan
    // must not outlive the locals of the pass that creates it.
    TermCentricScan(const VocabularyRescorer& rescorer, const std::vector<WordTiming>& wordTimings,
                    const std::vector<std::vector<float>>& logProbs, double frameDuration,
                    float cbw, double marginSeconds, float minSimilarity,
                    const std::set<std::string>& vocabularyNormalizedSet,
                    std::vector<PendingReplacement>& pendingReplacements)
        : rescorer_(rescorer)
        , wordTimings_(wordTimings)
        , normalizedWords_(normalizedWords(wordTimings))
        , wordCount_(static_cast<int>(wordTimings.size()))
        , logProbs_(logProbs)
        , frameDuration_(frameDuration)
        , cbw_(cbw)
        , marginSeconds_(marginSeconds)
        , minSimilarity_(minSimilarity)
        , vocabularyNormalizedSet_(vocabularyNormalizedSet)
        , pendingReplacements_(pendingReplacements) {}

    // Skips a term that is too short, has no usable token ids or no forms;
    // otherwise runs the multi-word scan, then the one-word scan.
    void scanTerm(const CustomVocabularyTerm& term) {
        // Length is counted in characters of the term as written, not bytes, so accented or
        // non-Latin terms are measured by the same scale. The same number later decides whether
        // two or three words may be joined.
        const std::size_t termLength = characterCount(term.text());
        const int minTermLength = rescorer_.vocabulary.minTermLength();
        if (termLength < static_cast<std::size_t>(minTermLength)) {
            rescorer_.debug("  Skipping '" + term.text() + "': too short (" +
                            std::to_string(termLength) + " < " + std::to_string(minTermLength) +
                            " chars)");
            return;
        }
        std::optional<std::vector<std::int64_t>> tokens = usableTokenIds(term);
        if (!tokens) {
            return;
        }
        const std::vector<NormalizedForm> forms = rescorer_.buildNormalizedForms(term);
        if (forms.empty()) {
            return;
        }
        // Gathers what the scans need once per term. The tokens are moved in and owned here, while
        // the term is a reference into the vocabulary being iterated.
        const ScannedTerm scanned{term, std::move(*tokens), termLength,
                                  termForms(forms, normalizeForSimilarity(term.text()))};
        // The emptiness test must come first: with no multi-word forms the word-count range is
        // inverted, scanMultiWordSpans would return false, and a term with nothing but one-word
        // forms would be dropped.
        if (!scanned.forms.multiWordForms.empty() && !scanMultiWordSpans(scanned)) {
            return;
        }
        if (scanned.forms.oneWordForms.empty()) {
            return;
        }
        // Every word is tried as a starting point, so one term may propose overlapping spans. That
        // is harmless at this stage, as finalizeReplacements lets a word be claimed once.
        for (int index = 0; index < wordCount_; ++index) {
            scanWord(scanned, index);
        }
    }

private:
    struct ScannedTerm {
        const CustomVocabularyTerm& term;
        std::vector<std::int64_t> tokens;
        std::size_t length;
        TermForms forms;
    };

    // A joined reading of the words from one index: its best similarity
    // and the words it spans.
    struct Reading {
        float similarity;
        int span;
    };

    const std::string& normalizedAt(int index) const {
        return normalizedWords_[static_cast<std::size_t>(index)];
    }

    // The transcript there already reads as a different vocabulary term.
    bool readsAsOtherTerm(const ScannedTerm& scanned, const std::string& text) const {
        // Both tests are needed. An alternative form of the scanned term is in the vocabulary set
        // too, and it must stay eligible so that it can be replaced by the term's main spelling.
        return vocabularyNormalizedSet_.contains(text) && !scanned.forms.formSet.contains(text);
    }

    void propose(const ScannedTerm& scanned, int first, int span, std::string phrase,
                 float similarity) {
        // Times and indices come from the original word timings, so a proposal is independent of
        // those accepted before it.
        rescorer_.judge(spanCandidate(wordTimings_, first, span, std::move(phrase), scanned.term,
                                      scanned.tokens, similarity),
                        logProbs_, frameDuration_, cbw_, marginSeconds_, pendingReplacements_);
    }

    // Every run of minSpan to maxSpan words against the multi-word forms,
    // at the larger of minSimilarity and 0.55. False when no run length fits
    // (every form has five or more words): the rest of the term is skipped.
    bool scanMultiWordSpans(const ScannedTerm& scanned) {
        const TermForms& forms = scanned.forms;
        // A run may be one word longer than the longest form, which catches a term heard with an
        // extra split, but stays at four words or fewer. Forms of two and three words give runs of
        // 2 to 4; a lone four-word form gives 4 to 4; a lone five-word form gives 5 to 4, which is
        // empty.
        const int minSpan = std::max(2, forms.smallestMultiWordCount);
        const int maxSpan = std::min(4, forms.largestMultiWordCount + 1);
        if (minSpan > maxSpan) {
            return false;
        }
        const float threshold = std::max(minSimilarity_, 0.55f);
        // Capping at wordCount_ means a window shorter than minSpan runs no iteration. The method
        // still returns true then, so the one-word forms are scanned.
        for (int span = minSpan; span <= std::min(maxSpan, wordCount_); ++span) {
            for (int first = 0; first + span <= wordCount_; ++first) {
                std::string phrase = joinedWords(wordTimings_, first, span);
                const std::string normalized = normalizeForSimilarity(phrase);
                // An empty reading has nothing to compare, and a phrase equal to the term needs no
                // replacement. Equality with another form of the term is deliberately not tested,
                // so such a phrase goes on to be proposed.
                if (normalized.empty() || normalized == forms.termNormalized) {
                    continue;
                }
                if (readsAsOtherTerm(scanned, normalized)) {
                    rescorer_.debug("  [MULTI] Skipping '" + scanned.term.text() + "': phrase '" +
                                    phrase + "' matches another vocab term");
                    continue;
                }
                // The comparison is limited to multi-word forms. A run of words resembling a
                // one-word form is handled by scanWord, which joins the words without spaces.
                const float similarity = bestSimilarity(normalized, forms.multiWordForms);
                if (similarity >= threshold) {
                    propose(scanned, first, span, std::move(phrase), similarity);
                }
            }
        }
        return true;
    }

    // The one-word forms against the word at `index`, alone or written
    // together with the next one or two.
    void scanWord(const ScannedTerm& scanned, int index) {
        // These guards look at the starting word alone. If it already is the term, or is another
        // vocabulary term, no joined reading from this index is tried either.
        const std::string& normalized = normalizedAt(index);
        if (normalized.empty() || normalized == scanned.forms.termNormalized) {
            return;
        }
        if (readsAsOtherTerm(scanned, normalized)) {
            rescorer_.debug("  Skipping '" + scanned.term.text() + "': word '" +
                            wordTimings_[static_cast<std::size_t>(index)].word +
                            "' matches another vocab term");
            return;
        }
        // The span is settled before the threshold, because the ladder applies different rules to
        // one word and to several.
        const Reading reading = bestReading(scanned, index);
        // The end stays within the vector because bestReading returns a span above 1 only after
        // checking that those following words exist.
        const std::vector<std::string> spanWords(normalizedWords_.begin() + index,
                                                 normalizedWords_.begin() + index + reading.span);
        // For a joined reading `normalized` is still just the first word; the complete span is
        // passed separately in spanWords.
        const std::optional<float> threshold =
            ladderThreshold(rescorer_, normalized, reading.span, spanWords, scanned.term.text(),
                            reading.similarity, minSimilarity_);
        if (!threshold || reading.similarity < *threshold) {
            return;
        }
        propose(scanned, index, reading.span,
                reading.span == 1 ? wordTimings_[static_cast<std::size_t>(index)].word
                                  : joinedWords(wordTimings_, index, reading.span),
                reading.similarity);
    }

    // The word alone; then, for a term of at least 4 characters, the word
    // and the next written as one, unless the next already reads like a
    // form; then, for a term of at least 8, the three words written as one,
    // unless either following word reads like a form. A joined reading
    // wins only when strictly more similar than the best so far.
    Reading bestReading(const ScannedTerm& scanned, int index) const {
        const std::vector<std::string>& oneWordForms = scanned.forms.oneWordForms;
        const std::string& normalized = normalizedAt(index);
        // The single word sets the mark to beat, so on a tie the shorter span wins and fewer words
        // are overwritten. For a term "database" and the words "data base", the word "data" is the
        // starting reading, and the joined "database", being equal to the form, replaces it with
        // span 2.
        Reading best{bestSimilarity(normalized, oneWordForms), 1};
        // Stops at a word that normalizes to nothing, so a joined reading does not reach across
        // it.
        if (index + 1 >= wordCount_ || normalizedAt(index + 1).empty()) {
            return best;
        }
        // A following word at 0.9 or more is probably the term itself and gets its own turn at its
        // own index. Joining it here would let the word before it be swallowed by the replacement.
        const auto nearsForm = [&oneWordForms](const std::string& text) {
            return std::ranges::any_of(oneWordForms, [&text](const std::string& form) {
                return stringSimilarity(text, form) >= 0.9f;
            });
        };
        const auto tryJoined = [&oneWordForms, &best](const std::string& joined, int span) {
            for (const std::string& form : oneWordForms) {
                const float combined = stringSimilarity(joined, form);
                // Strictness carries over from two words to three: if the pair already matches
                // best, a triple with equal similarity does not widen the span.
                if (combined > best.similarity) {
                    best = {combined, span};
                }
            }
        };
        const std::string& next = normalizedAt(index + 1);
        // The words are concatenated without a space because the forms compared here are single
        // words. The length condition uses the term's length, not the joined text's.
        if (scanned.length >= 4 && !nearsForm(next)) {
            tryJoined(normalized + next, 2);
        }
        const bool hasSecond = index + 2 < wordCount_ && !normalizedAt(index + 2).empty();
        // The next word is tested again because this branch does not depend on the two-word one
        // having run. A term of 8 or more characters gets both attempts, one of 4 to 7 characters
        // only the first.
        if (hasSecond && scanned.length >= 8 && !nearsForm(next) &&
            !nearsForm(normalizedAt(index + 2))) {
            tryJoined(normalized + next + normalizedAt(index + 2), 3);
        }
        return best;
    }

    const VocabularyRescorer& rescorer_;
    const std::vector<WordTiming>& wordTimings_;
    // Const, so the references handed out by normalizedAt stay valid for the whole scan.
    const std::vector<std::string> normalizedWords_;
    const int wordCount_;
    const std::vector<std::vector<float>>& logProbs_;
    const double frameDuration_;
    const float cbw_;
    const double marginSeconds_;
    const float minSimilarity_;
    const std::set<std::string>& vocabularyNormalizedSet_;
    std::vector<PendingReplacement>& pendingReplacements_;
};

VocabularyRescorer::RescoreOutput VocabularyRescorer::rescoreWithConstrainedCTCTermCentric(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings,
    const std::vector<std::vector<float>>& logProbs, double frameDuration, float cbw,
    double marginSeconds, float minSimilarity) const {
    // Past this point the text is rebuilt from the words, so this exit is the one that keeps the
    // transcript's exact spacing.
    if (wordTimings.empty() || logProbs.empty()) {
        return unchanged(transcript);
    }
    if (debugMode) {
        debug("=== VocabularyRescorer (Constrained CTC - Term-Centric) ===");
        debug("Words: " + std::to_string(wordTimings.size()) +
              ", Frames: " + std::to_string(logProbs.size()));
        for (const std::string& line :
             passSettingsTrace(frameDuration, cbw, marginSeconds, minSimilarity)) {
            debug(line);
        }
    }
    // A working copy for finalizeReplacements to alter. The scan and the spotter step keep reading
    // the untouched wordTimings.
    std::vector<WordTiming> modifiedWords = wordTimings;
    std::set<int> replacedIndices;
    std::vector<RescoringResult> replacements;
    std::vector<PendingReplacement> pendingReplacements;
    // Built once per window and shared by the scan and the spotter step, so both agree on which
    // texts already belong to a vocabulary term.
    const std::set<std::string> vocabularyNormalizedSet = buildVocabularyNormalizedSet();

    TermCentricScan scan(*this, wordTimings, logProbs, frameDuration, cbw, marginSeconds,
                         minSimilarity, vocabularyNormalizedSet, pendingReplacements);
    for (const CustomVocabularyTerm& term : vocabulary.terms()) {
        scan.scanTerm(term);
    }
    // The spotter run covers the whole vocabulary, so it is limited to sizes up to the threshold,
    // inclusive. Running it after the scan also matters: the final sort is stable, so on a full
    // tie the proposals from text comparison come first.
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
        for (const std::string& line :
             passSettingsTrace(frameDuration, cbw, marginSeconds, minSimilarity)) {
            debug(line);
        }
        debug(std::string("Mode: ") +
              (useBKTree ? "BK-tree O(W \u00d7 log V)" : "Linear scan O(W \u00d7 V)"));
    }
    // As in the term-centric pass, changes are confined to this copy until finalization. No
    // spotter-anchored proposals are added in this pass.
    std::vector<WordTiming> modifiedWords = wordTimings;
    std::set<int> replacedIndices;
    std::vector<RescoringResult> replacements;
    std::vector<PendingReplacement> pendingReplacements;
    const std::set<std::string> vocabularyNormalizedSet = buildVocabularyNormalizedSet();
    const std::vector<std::string> norm = normalizedWords(wordTimings);

    for (int index = 0; index < wordCount; ++index) {
        const std::string& word = norm[static_cast<std::size_t>(index)];
        if (word.empty()) {
            continue;
        }
        // Collects up to three following words and stops at the first that normalizes to nothing,
        // so the lookup sees an unbroken run. At index 5 of 7 words the list holds word 6 alone.
        std::vector<std::string> adjacent;
        for (int next = index + 1; next < std::min(index + 4, wordCount); ++next) {
            if (norm[static_cast<std::size_t>(next)].empty()) {
                break;
            }
            adjacent.push_back(norm[static_cast<std::size_t>(next)]);
        }
        // The lookup supplies the term, the similarity and the span length together; the checks
        // below decide whether the match may be proposed.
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
            // The bounds test must precede the slice of `norm` below, which would otherwise run
            // past its end. The length and token rules match those scanTerm applies.
            if (characterCount(term.text()) <
                    static_cast<std::size_t>(vocabulary.minTermLength()) ||
                !tokens || index + span > wordCount) {
                continue;
            }
            const std::vector<std::string> spanWords(norm.begin() + index,
                                                     norm.begin() + index + span);
            std::string phrase = span == 1 ? wordTimings[static_cast<std::size_t>(index)].word
                                           : joinedWords(wordTimings, index, span);
            // Joins words that were normalized one by one, whereas the term-centric pass
            // normalizes the joined phrase.
            std::string normalized;
            for (const std::string& spanWord : spanWords) {
                normalized += (normalized.empty() ? "" : " ") + spanWord;
            }
            if (normalized == normalizeForSimilarity(term.text())) {
                continue;
            }
            // The forms are built only when the phrase is found in the vocabulary set, which
            // spares that work for ordinary phrases. A phrase that is one of this term's own forms
            // carries on, so it can become the main spelling.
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
            // The same ladder as scanWord uses, so both passes demand the same similarity for the
            // same word, span and term.
            const std::optional<float> threshold = ladderThreshold(
                *this, word, span, spanWords, term.text(), candidate.similarity, minSimilarity);
            if (!threshold || candidate.similarity < *threshold) {
                continue;
            }
            // Several candidates for one word may all be accepted here; the choice among them is
            // left to finalizeReplacements.
            judge(spanCandidate(wordTimings, index, span, std::move(phrase), term, *tokens,
                                candidate.similarity),
                  logProbs, frameDuration, cbw, marginSeconds, pendingReplacements);
        }
    }
    return finalizeReplacements(std::move(pendingReplacements), modifiedWords, replacedIndices,
                                replacements);
}

// Greedy selection: proposals are visited from best to worst and each takes its words if all are
// still free. It edits the caller's words, index set and replacement list in place, and indices
// already in the set on entry count as taken.
VocabularyRescorer::RescoreOutput VocabularyRescorer::finalizeReplacements(
    std::vector<PendingReplacement> pendingReplacements, std::vector<WordTiming>& modifiedWords,
    std::set<int>& replacedIndices, std::vector<RescoringResult>& replacements) const {
    // Groups similarities into steps of 0.05, so small differences do not outweigh the span
    // length. 0.93 and 0.96 give 18.6 and 19.2, both rounding to 19, so a one-word proposal at
    // 0.93 goes before a two-word one at 0.96. Comparing rounded steps also keeps the ordering
    // transitive, which a plain "closer than 0.05" test would not.
    const auto bucket = [](float similarity) {
        return std::round(similarity / 0.05f);
    };
    // Higher step first, then fewer words, then the exact similarity. Stability leaves full ties
    // in the order they were proposed, which keeps the outcome repeatable.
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
        // A span is taken whole or not at all. If words 2 and 3 were claimed together, a later
        // proposal for word 3 alone is dropped, as is one with no indices or with an index outside
        // the window.
        const bool claimable = !indices.empty() && std::ranges::none_of(indices, [&](int index) {
            return replacedIndices.contains(index) || index < 0 ||
                   static_cast<std::size_t>(index) >= modifiedWords.size();
        });
        if (!claimable) {
            continue;
        }
        // The first word receives the full replacement and the others become empty instead of
        // being erased, because erasing would shift the indices that later proposals refer to.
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
    // Skips the emptied words, so a three-word span replaced by one term leaves no extra spaces.
    // Without any replacement the text is still this rebuilt one, and the flag in the result is
    // what reports a change.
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
    // Written as !(start < end), so zero-length and reversed intervals are refused along with
    // those that are not numbers.
    if (wordTimings.empty() || std::isnan(start) || std::isnan(end) || !(start < end)) {
        return {};
    }
    std::vector<int> recorded;
    // Both ends are inclusive: a word ending exactly at `start` counts as overlapping. The early
    // break relies on the words being in time order.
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
    // A detection that falls in a pause takes the word whose midpoint is nearest. With words at
    // 0.0 to 0.4 and 1.0 to 1.4 and a detection at 0.5 to 0.7, the distances from 0.6 are 0.4 and
    // 0.6, so the first word is chosen. On a tie the earlier word stays, and a word whose distance
    // is not a number is never picked.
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
    // Keeps the leading unbroken run: 3, 4, 6 becomes 3, 4. The caller describes the span by its
    // first index and its size, which is correct only for consecutive indices.
    std::size_t run = 1;
    while (run < recorded.size() && recorded[run] == recorded[run - 1] + 1) {
        ++run;
    }
    recorded.resize(run);
    return recorded;
}

// Finds words by where a term was detected in the audio instead of by spelling. No minimum
// similarity is applied, so a badly misspelled phrase can still be replaced if evaluateCTCMatch
// accepts it; its similarity then only affects its rank in finalizeReplacements.
void VocabularyRescorer::collectSpotterAnchoredCandidates(
    const std::vector<WordTiming>& wordTimings, const std::vector<std::vector<float>>& logProbs,
    double frameDuration, float cbw, double marginSeconds,
    const std::set<std::string>& vocabularyNormalizedSet,
    std::vector<PendingReplacement>& pendingReplacements) const {
    std::vector<CtcKeywordSpotter::KeywordDetection> detections =
        spotter.spotKeywordsFromLogProbs(logProbs, frameDuration, vocabulary, -10.0f).detections;
    // Best score first, so that of several detections of one term on the same words the strongest
    // is the one kept by the duplicate check below.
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
        // Four words is also the longest run the multi-word scan considers; a detection spread
        // over more is ignored.
        if (indices.empty() || indices.size() > 4) {
            continue;
        }
        // Term, first index and word count identify a proposal, as in "term:3:2" for words 3 and
        // 4. The lowercased text makes terms differing only in case share a key. The key is
        // recorded before the remaining checks, so a rejected detection also blocks its repeats.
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
        // Stricter than the scans: here a phrase that already equals any form of the term is left
        // as it is, not just one equal to the main spelling.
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
        // With no similarity threshold in this path, this is what keeps a span made up entirely of
        // stopwords from being overwritten. One other word in the span is enough to let it
        // through.
        const bool allStopwords = std::ranges::all_of(indices, [&](int index) {
            return stopwords().contains(
                normalizeForSimilarity(wordTimings[static_cast<std::size_t>(index)].word));
        });
        if (allStopwords) {
            continue;
        }
        const float similarity = bestSimilarity(normalized, forms);
        // The phrase and indices are copied, not moved, because the phrase is needed again for the
        // trace line and the indices are still read for the times.
        CTCMatchCandidate candidate{
            phrase,
            term.text(),
            *tokens,
            similarity,
            span,
            indices,
            wordTimings[static_cast<std::size_t>(indices.front())].startTime,
            wordTimings[static_cast<std::size_t>(indices.back())].endTime};
        // Performs the same evaluation as judge, but inline, so that an accepted rescue can be
        // traced with its detection score before the candidate is moved away.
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
