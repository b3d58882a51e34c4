/*
 * Decides whether words of a transcript should be replaced by vocabulary terms, using written
 * similarity and then the audio. Tokens are first joined into timed words, and normalised words
 * are compared with the terms to get candidates that may span several words. Stopword and length
 * rules tell how much similarity a candidate needs. Finally, the term and the transcript's words
 * are scored over the same stretch of CTC frames, and the term wins only if its score plus a boost
 * beats the original. The vocabulary, tokenizer and configuration are shared by these steps and
 * are not changed by them.
 */
#include "VocabularyRescorer.h"

#include "Kestrune/Shared/Text/FloatText.h"
#include "Kestrune/Shared/Text/StringUtils.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune {

namespace {

// Takes several bytes in UTF-8, so code that strips it must remove its size() and not one char.
constexpr std::string_view wordBoundaryMark = "\u2581";

// Plain ASCII without a carriage return: every byte is one character.
bool isSimpleAscii(std::string_view text) {
    // CR followed by LF forms a single grapheme cluster, so counting bytes would give two where
    // the slower path gives one.
    return std::ranges::all_of(
        text, [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
}

// 1 - edit distance / longer length; 1 for two empty sequences.
template <typename Character>
float similarityOf(const std::vector<Character>& first, const std::vector<Character>& second) {
    const std::size_t longer = std::max(first.size(), second.size());
    if (longer == 0) {
        return 1.0f;
    }
    // For "kitten" and "sitting" the distance is 3 and the longer length 7, so the result is 1 -
    // 3/7, about 0.57.
    const std::size_t distance = StringUtils::levenshteinDistance(first, second);
    return 1.0f - static_cast<float>(distance) / static_cast<float>(longer);
}

// Changes only A to Z, whatever the C locale is set to.
std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// Splits at U+0020 alone; runs of spaces and spaces at either end give no empty words.
std::vector<std::string> splitAtSpaces(std::string_view text) {
    std::vector<std::string> words;
    std::size_t position = 0;
    while (position < text.size()) {
        // With no space left, find returns npos, and the minimum turns that into the end of the
        // text.
        const std::size_t next = std::min(text.find(' ', position), text.size());
        if (next > position) {
            words.emplace_back(text.substr(position, next - position));
        }
        position = next + 1;
    }
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string result;
    for (const std::string& word : words) {
        if (!result.empty()) {
            result += ' ';
        }
        result += word;
    }
    return result;
}

// The similarity of a joined reading, lowered by the square root of the
// ratio of the shorter length to the longer.
float penalisedSimilarity(std::string_view joinedText, std::string_view termText) {
    const auto joinedLength = static_cast<float>(VocabularyRescorer::characterCount(joinedText));
    const auto termLength = static_cast<float>(VocabularyRescorer::characterCount(termText));
    const float longer = std::max(joinedLength, termLength);
    // "abcd" against "abc" has similarity 0.75 and penalty sqrt(3/4), about 0.87, which gives
    // about 0.65. Joining words therefore needs a closer fit in length than a plain comparison
    // does. Two empty texts skip the division by zero.
    const float penalty =
        longer > 0 ? std::sqrt(std::min(joinedLength, termLength) / longer) : 1.0f;
    return VocabularyRescorer::stringSimilarity(joinedText, termText) * penalty;
}

// A tree search radius: the integer part of (1 - t) * length, capped.
int treeRadius(float minSimilarity, std::size_t length, int cap) {
    // With a similarity of 0.52 and length 10 the product is about 4.8, so the radius is 4, or 3
    // under a cap of 3. A minimum above 1 gives a negative radius, held at -1.
    const double radius =
        std::floor((1.0 - static_cast<double>(minSimilarity)) * static_cast<double>(length));
    return static_cast<int>(std::clamp(radius, -1.0, static_cast<double>(cap)));
}

// Truncates seconds / frame duration to a frame count inside [lowest, limit].
std::int64_t frameIndex(double seconds, double frameDuration, std::int64_t lowest,
                        std::int64_t limit) {
    const double frames = std::trunc(seconds / frameDuration);
    // Clamped while still a double, because converting a value outside the integer's range is
    // undefined. At 0.08 s a frame, 1.0 s is 12.5 frames and gives 12.
    return static_cast<std::int64_t>(
        std::clamp(frames, static_cast<double>(lowest), static_cast<double>(limit)));
}

} // namespace

// A plain space counts as well as the mark, so tokens whose mark was already turned into a space
// are treated alike.
bool isWordBoundary(std::string_view token) {
    return token.starts_with(wordBoundaryMark) || token.starts_with(' ');
}

// Removes one mark at most; a token that is nothing but the mark becomes empty, which
// buildWordTimings has to allow for.
std::string stripWordBoundaryPrefix(std::string_view token) {
    if (token.starts_with(wordBoundaryMark)) {
        return std::string(token.substr(wordBoundaryMark.size()));
    }
    if (token.starts_with(' ')) {
        return std::string(token.substr(1));
    }
    return std::string(token);
}

// Longer terms get a larger boost, growing with the logarithm of their length. With base 3.0, a
// reference count of 3 and 6 tokens, the ratio is 2, its log2 is 1, and the result is 3.0 * 1.3 =
// 3.9. Terms up to the reference count keep the base.
float VocabularyRescorer::Config::adaptiveCbw(float baseCbw, int tokenCount) const {
    if (!useAdaptiveThresholds || tokenCount <= referenceTokenCount) {
        return baseCbw;
    }
    const float ratio = static_cast<float>(tokenCount) / static_cast<float>(referenceTokenCount);
    return baseCbw * (1.0f + 0.3f * std::log2(ratio));
}

VocabularyRescorer::VocabularyRescorer(CtcKeywordSpotter spotter_,
                                       CustomVocabularyContext vocabulary_,
                                       std::shared_ptr<const CtcTokenizer> ctcTokenizer_,
                                       Config config_)
    : spotter(std::move(spotter_))
    , vocabulary(std::move(vocabulary_))
    , ctcTokenizer(std::move(ctcTokenizer_))
    , config(config_) {}

// Without a directory the tokenizer comes from the default cache folder, whichever model the
// spotter uses. Errors of loading it pass to the caller.
VocabularyRescorer
VocabularyRescorer::create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                           Config config,
                           const std::optional<std::filesystem::path>& ctcModelDirectory) {
    std::shared_ptr<const CtcTokenizer> tokenizer =
        ctcModelDirectory ? CtcTokenizer::load(*ctcModelDirectory) : CtcTokenizer::load();
    return VocabularyRescorer(std::move(spotter), std::move(vocabulary), std::move(tokenizer),
                              config);
}

// The words are in lower case and matched exactly, so callers must pass normalised words. The set
// is built once, on first use, and shared from then on.
const std::unordered_set<std::string>& VocabularyRescorer::stopwords() {
    static const std::unordered_set<std::string> words{
        "a",     "an",      "the",   "some",  "any",   "no",    "every",  "each",    "all",
        "and",   "or",      "but",   "so",    "if",    "then",  "than",   "as",      "in",
        "on",    "at",      "to",    "for",   "of",    "with",  "by",     "from",    "up",
        "down",  "out",     "about", "into",  "over",  "after", "before", "between", "under",
        "is",    "are",     "was",   "were",  "be",    "been",  "being",  "am",      "have",
        "has",   "had",     "do",    "does",  "did",   "will",  "would",  "can",     "could",
        "go",    "goes",    "went",  "come",  "comes", "came",  "get",    "got",     "take",
        "took",  "make",    "made",  "say",   "said",  "see",   "saw",    "know",    "knew",
        "think", "thought", "i",     "you",   "he",    "she",   "it",     "we",      "they",
        "me",    "him",     "her",   "us",    "them",  "my",    "your",   "his",     "its",
        "our",   "their",   "this",  "that",  "these", "those", "who",    "what",    "which",
        "where", "when",    "how",   "why",   "just",  "also",  "only",   "even",    "still",
        "now",   "here",    "there", "very",  "well",  "back",  "way",    "own",     "new",
        "old",   "good",    "great", "first", "last"};
    return words;
}

const std::unordered_set<std::string>& VocabularyRescorer::multiWordStopwords() {
    // Derived by subtraction, so a word added to stopwords() also counts within spans unless it is
    // listed as contentful here.
    static const std::unordered_set<std::string> words = [] {
        const std::unordered_set<std::string> contentful{
            "go",   "goes", "went", "come", "comes", "came", "get",   "got",   "take",  "took",
            "make", "made", "say",  "said", "see",   "saw",  "know",  "knew",  "think", "thought",
            "just", "also", "only", "even", "still", "now",  "here",  "there", "very",  "well",
            "back", "way",  "own",  "new",  "old",   "good", "great", "first", "last"};
        std::unordered_set<std::string> result;
        for (const std::string& word : stopwords()) {
            if (!contentful.contains(word)) {
                result.insert(word);
            }
        }
        return result;
    }();
    return words;
}

// The message is built before this test, so code with many lines to format should check debugMode
// itself, as evaluateCTCMatch does.
void VocabularyRescorer::debug(const std::string& message) const {
    if (debugMode) {
        logger.debug(message);
    }
}

std::vector<VocabularyRescorer::WordTiming>
VocabularyRescorer::buildWordTimings(const std::vector<TokenTiming>& tokenTimings) {
    std::vector<WordTiming> words;
    WordTiming current;
    // Stores the word gathered so far, if any is left after trimming, and empties it. The times
    // stay as they were until the next word overwrites them.
    const auto flush = [&words, &current] {
        std::string text = UnicodeText::trimmed(current.word, UnicodeText::isBlank);
        if (!text.empty()) {
            words.push_back(WordTiming{std::move(text), current.startTime, current.endTime});
        }
        current.word.clear();
    };
    for (const TokenTiming& token : tokenTimings) {
        if (token.token.empty() || token.token == "<blank>" || token.token == "<pad>") {
            continue;
        }
        if (isWordBoundary(token.token)) {
            flush();
            current =
                WordTiming{stripWordBoundaryPrefix(token.token), token.startTime, token.endTime};
        } else if (!current.word.empty()) {
            current.word += token.token;
            current.endTime = token.endTime;
        } else {
            // Reached by a first token without a mark and by the token after a bare mark. The word
            // then takes its start time from this token and not from the mark.
            current = WordTiming{token.token, token.startTime, token.endTime};
        }
    }
    // No boundary follows the last word, so it has to be stored here.
    flush();
    return words;
}

std::string VocabularyRescorer::normalizeForSimilarity(std::string_view text) {
    std::string result;
    bool lastWasSpace = false;
    for (const char32_t scalar : UnicodeText::scalars(UnicodeText::lowercased(text))) {
        if (UnicodeText::isAlphanumeric(scalar) || scalar == U'\'' || scalar == U'-') {
            result += UnicodeText::utf8(scalar);
            // Other punctuation is dropped without touching this flag, so "foo , bar" gives "foo
            // bar" with one space, while "U.S." closes up to "us".
            lastWasSpace = false;
        } else if (scalar == U' ' || scalar == U'\t' || scalar == U'\n') {
            if (!result.empty() && !lastWasSpace) {
                result += ' ';
                lastWasSpace = true;
            }
        }
    }
    return UnicodeText::trimmed(result, UnicodeText::isWhitespaceOrNewline);
}

// Ignores case but not punctuation or spacing, so callers normalise first where those should not
// count.
float VocabularyRescorer::stringSimilarity(std::string_view first, std::string_view second) {
    if (isSimpleAscii(first) && isSimpleAscii(second)) {
        const std::string a = asciiLowercased(first);
        const std::string b = asciiLowercased(second);
        return similarityOf(std::vector<char>(a.begin(), a.end()),
                            std::vector<char>(b.begin(), b.end()));
    }
    // Compares grapheme clusters, so an accented letter is one edit and not one for each byte:
    // "café" against "cafe" gives 0.75.
    return similarityOf(UnicodeText::graphemeClusters(UnicodeText::lowercased(first)),
                        UnicodeText::graphemeClusters(UnicodeText::lowercased(second)));
}

std::size_t VocabularyRescorer::characterCount(std::string_view text) {
    return isSimpleAscii(text) ? text.size() : UnicodeText::graphemeClusters(text).size();
}

std::vector<VocabularyRescorer::CandidateMatch>
VocabularyRescorer::findCandidateTermsForWord(std::string_view normalizedWord,
                                              const std::vector<std::string>& adjacentNormalized,
                                              float minSimilarity) const {
    std::vector<CandidateMatch> candidates;
    if (normalizedWord.empty()) {
        return candidates;
    }
    const std::string word(normalizedWord);
    const auto& adjacent = adjacentNormalized;
    const auto add = [&candidates, minSimilarity](const CustomVocabularyTerm& term,
                                                  float similarity, int span) {
        if (similarity >= minSimilarity) {
            candidates.push_back(CandidateMatch{term, similarity, span});
        }
    };
    const bool hasNext = !adjacent.empty() && !adjacent[0].empty();
    // The third word counts only if the second is there, so that joined words are neighbours in
    // the transcript.
    const bool hasTwoNext = hasNext && adjacent.size() >= 2 && !adjacent[1].empty();

    if (useBKTree && bkTree) {
        // The radius only narrows the search; add() then applies the real similarity limit. Length
        // counts as at least 3, since at a limit of 0.52 two characters would give radius 0 and
        // allow exact matches only, while three give 1.
        for (const auto& result : bkTree->search(
                 word, treeRadius(minSimilarity, std::max<std::size_t>(characterCount(word), 3),
                                  bkTreeMaxDistance))) {
            add(result.term, stringSimilarity(word, result.normalizedText), 1);
        }
        if (hasNext) {
            // Joined without a space, to find a term the transcript split in two: "new" and "york"
            // against "newyork".
            const std::string combined = word + adjacent[0];
            for (const auto& result : bkTree->search(
                     combined,
                     treeRadius(minSimilarity, std::max<std::size_t>(characterCount(combined), 3),
                                bkTreeMaxDistance))) {
                add(result.term, penalisedSimilarity(combined, result.normalizedText), 2);
            }
        }
        if (hasTwoNext) {
            const std::string combined = word + adjacent[0] + adjacent[1];
            // Three words that join to fewer than six characters are passed over, as such short
            // joins easily resemble unrelated terms.
            if (characterCount(combined) >= 6) {
                for (const auto& result :
                     bkTree->search(combined, treeRadius(minSimilarity, characterCount(combined),
                                                         bkTreeMaxDistance))) {
                    add(result.term, penalisedSimilarity(combined, result.normalizedText), 3);
                }
            }
        }
        // A phrase is the word plus at most three neighbours, so with five neighbours the lengths
        // tried are 2, 3 and 4. These keep their spaces and take no length penalty.
        const std::size_t phraseLimit = std::min<std::size_t>(adjacent.size(), 3) + 1;
        for (std::size_t length = 2; !adjacent.empty() && length <= phraseLimit; ++length) {
            std::vector<std::string> words{word};
            words.insert(words.end(), adjacent.begin(),
                         adjacent.begin() + static_cast<std::ptrdiff_t>(length - 1));
            const std::string phrase = joined(words);
            for (const auto& result :
                 bkTree->search(phrase, treeRadius(minSimilarity,
                                                   std::max<std::size_t>(characterCount(phrase), 3),
                                                   bkTreeMaxDistance + 1))) {
                add(result.term, stringSimilarity(phrase, result.normalizedText),
                    static_cast<int>(length));
            }
        }
    } else {
        for (const CustomVocabularyTerm& term : vocabulary.terms()) {
            const std::string normalized = normalizeForSimilarity(term.text());
            if (normalized.empty()) {
                continue;
            }
            // A term of several words is compared only with phrases of two to four transcript
            // words, spaces included, and never with the word alone. The phrase need not have as
            // many words as the term.
            if (splitAtSpaces(normalized).size() > 1) {
                const std::size_t limit = std::min<std::size_t>(adjacent.size(), 3);
                for (std::size_t k = 1; k <= limit; ++k) {
                    std::vector<std::string> words{word};
                    words.insert(words.end(), adjacent.begin(),
                                 adjacent.begin() + static_cast<std::ptrdiff_t>(k));
                    add(term, stringSimilarity(joined(words), normalized), static_cast<int>(k + 1));
                }
                continue;
            }
            // A one-word term is tried against the word itself and then against joins of two and
            // three words, which take the length penalty.
            add(term, stringSimilarity(word, normalized), 1);
            if (hasNext) {
                add(term, penalisedSimilarity(word + adjacent[0], normalized), 2);
            }
            if (hasTwoNext) {
                const std::string combined = word + adjacent[0] + adjacent[1];
                if (characterCount(combined) >= 6) {
                    add(term, penalisedSimilarity(combined, normalized), 3);
                }
            }
        }
    }
    // Equal similarity puts the longer span first, so more of the transcript is covered; being
    // stable, the sort leaves full ties in the order they were found.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CandidateMatch& left, const CandidateMatch& right) {
                         if (left.similarity != right.similarity) {
                             return left.similarity > right.similarity;
                         }
                         return left.spanLength > right.spanLength;
                     });
    return candidates;
}

// Holds terms and aliases in the same normalised form as transcript words, so that a word already
// in the vocabulary can be recognised by plain lookup.
std::set<std::string> VocabularyRescorer::buildVocabularyNormalizedSet() const {
    std::set<std::string> result;
    const auto insert = [&result](std::string_view text) {
        std::string normalized = normalizeForSimilarity(text);
        if (!normalized.empty()) {
            result.insert(std::move(normalized));
        }
    };
    for (const CustomVocabularyTerm& term : vocabulary.terms()) {
        insert(term.text());
        for (const std::string& alias : term.aliases().value_or(std::vector<std::string>{})) {
            insert(alias);
        }
    }
    return result;
}

std::vector<VocabularyRescorer::NormalizedForm>
VocabularyRescorer::buildNormalizedForms(const CustomVocabularyTerm& term) const {
    std::vector<std::string> written{term.text()};
    for (const CustomVocabularyTerm& other : vocabulary.terms()) {
        // Gathers aliases from every entry with the same text but for case, since duplicates are
        // kept in the vocabulary and each may list its own.
        if (other.textLowercased() == term.textLowercased() && other.aliases()) {
            written.insert(written.end(), other.aliases()->begin(), other.aliases()->end());
        }
    }
    // The term may not be an entry of the vocabulary, so its own aliases are added too; repeats
    // fall out below.
    if (term.aliases()) {
        written.insert(written.end(), term.aliases()->begin(), term.aliases()->end());
    }
    std::vector<NormalizedForm> forms;
    std::set<std::string> seen;
    for (const std::string& text : written) {
        std::string normalized = normalizeForSimilarity(text);
        // Keeps the first of equal forms, so the term's own text leads the list unless it
        // normalises to nothing.
        if (normalized.empty() || !seen.insert(normalized).second) {
            continue;
        }
        // Counted before the move in the next statement empties the string.
        const auto wordCount = static_cast<int>(splitAtSpaces(normalized).size());
        forms.push_back(NormalizedForm{std::move(normalized), wordCount});
    }
    return forms;
}

VocabularyRescorer::StopwordDecision
VocabularyRescorer::checkStopwordRules(std::string_view normalizedWord, int spanLength,
                                       const std::vector<std::string>& spanWords,
                                       std::string_view vocabTerm, float currentSimilarity) const {
    // A span is never refused for a stopword, only held to at least 0.85, because a real name may
    // contain one. A limit already higher stays. A single stopword is refused outright, however
    // similar it is.
    if (spanLength >= 2) {
        const bool holdsStopword = std::ranges::any_of(
            spanWords, [](const std::string& word) { return multiWordStopwords().contains(word); });
        if (holdsStopword) {
            const float raised =
                std::max(currentSimilarity, ContextBiasingConstants::stopwordSpanSimilarity);
            debug("    [STOPWORD] span '" + joined(spanWords) +
                  "' contains stopword, raising threshold to " + FloatText::fixed(raised, 2));
            return {false, raised};
        }
    } else if (stopwords().contains(std::string(normalizedWord))) {
        debug("    [STOPWORD] '" + std::string(normalizedWord) +
              "' is a stopword, skipping replacement with '" + std::string(vocabTerm) + "'");
        return {true, currentSimilarity};
    }
    return {false, currentSimilarity};
}

// Returns the similarity this pair needs. "cat" against "category" has ratio 3/8 = 0.375 and at
// most four characters, so a limit of 0.52 rises to 0.80. A longer word keeps its limit even at a
// low ratio, and an empty term leaves the limit alone.
float VocabularyRescorer::checkLengthRatioRules(std::string_view normalizedWord,
                                                std::string_view vocabTerm, float currentSimilarity,
                                                float minSimilarity) const {
    const std::size_t wordLength = characterCount(normalizedWord);
    const std::size_t termLength = characterCount(vocabTerm);
    if (termLength == 0) {
        return minSimilarity;
    }
    const float ratio = static_cast<float>(wordLength) / static_cast<float>(termLength);
    if (ratio < ContextBiasingConstants::lengthRatioThreshold &&
        wordLength <= static_cast<std::size_t>(ContextBiasingConstants::shortWordMaxLength)) {
        const float raised = std::max(minSimilarity, ContextBiasingConstants::shortWordSimilarity);
        // Logged only when the pair would have passed the old limit, as the raise makes no
        // difference otherwise.
        if (currentSimilarity >= minSimilarity) {
            debug("    [LENGTH] '" + std::string(normalizedWord) +
                  "' too short (ratio=" + FloatText::fixed(ratio, 2) + "), raising threshold to " +
                  FloatText::fixed(raised, 2));
        }
        return raised;
    }
    return minSimilarity;
}

std::string VocabularyRescorer::preserveCapitalization(std::string_view original,
                                                       std::string_view replacement) {
    if (original.empty() || replacement.empty()) {
        return std::string(replacement);
    }
    const std::u32string originalScalars = UnicodeText::scalars(original);
    const std::vector<std::string> replacementCharacters =
        UnicodeText::graphemeClusters(replacement);
    const std::u32string firstReplacement = UnicodeText::scalars(replacementCharacters.front());
    // Capitalises only when the original starts in upper case and the replacement in lower case:
    // "Foo" and "bar" give "Bar". A replacement that starts with a capital or a digit keeps its
    // own form, and a lower-case original never lowers it.
    if (originalScalars.empty() || firstReplacement.empty() ||
        !u_isupper(static_cast<UChar32>(originalScalars.front())) ||
        !u_islower(static_cast<UChar32>(firstReplacement.front()))) {
        return std::string(replacement);
    }
    // The whole first cluster is converted, so a letter stays together with its combining marks.
    std::string result = UnicodeText::uppercased(replacementCharacters.front());
    for (std::size_t index = 1; index < replacementCharacters.size(); ++index) {
        result += replacementCharacters[index];
    }
    return result;
}

VocabularyRescorer::CTCMatchResult
VocabularyRescorer::evaluateCTCMatch(const CTCMatchCandidate& candidate,
                                     const std::vector<std::vector<float>>& logProbs,
                                     double frameDuration, float cbw, double marginSeconds) const {
    constexpr float negativeInfinity = -std::numeric_limits<float>::infinity();
    // A window that cannot be placed in the frames is judged unheard.
    if (!std::isfinite(frameDuration) || frameDuration <= 0 ||
        !std::isfinite(candidate.spanStartTime) || !std::isfinite(candidate.spanEndTime) ||
        candidate.spanEndTime < candidate.spanStartTime || !std::isfinite(marginSeconds) ||
        candidate.vocabTokens.empty()) {
        debug("  [WARN] No usable frame window for '" + candidate.originalPhrase + "'");
        return {false, negativeInfinity, negativeInfinity, candidate.vocabTerm,
                "Invalid frame window"};
    }
    const auto frameCount = static_cast<std::int64_t>(logProbs.size());
    // With 0.08 s frames and a margin of 0.1 s, a span from 1.0 to 1.5 s gives margin 1, first 12
    // and last 18, so the window runs from 11 to 19. All scores below use this one window, which
    // is what makes them comparable.
    const std::int64_t margin = frameIndex(marginSeconds, frameDuration, -frameCount, frameCount);
    const std::int64_t first =
        frameIndex(candidate.spanStartTime, frameDuration, -frameCount, frameCount);
    const std::int64_t last =
        frameIndex(candidate.spanEndTime, frameDuration, -frameCount, frameCount);
    const std::int64_t start = std::max<std::int64_t>(first - margin, 0);
    const std::int64_t end = std::min(last + margin, frameCount);

    const float vocabScore =
        spotter.ctcWordSpotConstrained(logProbs, candidate.vocabTokens, start, end).score;
    // Without a tokenizer the original words cannot be scored, so nothing is replaced. The early
    // returns from here on give the term's score without the boost.
    if (!ctcTokenizer) {
        debug("  [WARN] No tokenizer - skipping CTC comparison for '" + candidate.originalPhrase +
              "'");
        return {false, negativeInfinity, vocabScore, candidate.vocabTerm, "No tokenizer available"};
    }
    float bestScore = vocabScore;
    std::vector<std::int64_t> bestTokens = candidate.vocabTokens;
    bool bestWithoutBoundary = false;
    // The term may have been heard inside or joined to another word, where the model writes no
    // boundary mark. That form is scored only if it differs from the tokens given.
    const std::vector<std::int64_t> bare = ctcTokenizer->encodeWithoutBoundary(candidate.vocabTerm);
    if (!bare.empty() && bare != candidate.vocabTokens) {
        const float bareScore = spotter.ctcWordSpotConstrained(logProbs, bare, start, end).score;
        // Strictly greater, so a tie keeps the tokens the candidate came with.
        if (bareScore > vocabScore) {
            bestScore = bareScore;
            bestTokens = bare;
            bestWithoutBoundary = true;
        }
    }
    // The transcript's words as the CTC model could have written them: a
    // model without punctuation in its vocabulary would otherwise score the
    // comma after a word as an unknown piece it never emits, and any term
    // would beat words that were heard right.
    const std::vector<std::int64_t> phraseTokens =
        ctcTokenizer->encodeKnownSymbols(candidate.originalPhrase);
    if (phraseTokens.empty()) {
        debug("  [WARN] Empty tokens for '" + candidate.originalPhrase + "' - skipping");
        return {false, negativeInfinity, bestScore, candidate.vocabTerm,
                "Empty tokens for original phrase"};
    }
    const float originalScore =
        spotter.ctcWordSpotConstrained(logProbs, phraseTokens, start, end).score;
    // The boost depends on the length of the sequence that won, which can differ between the two
    // forms.
    const float weight = config.adaptiveCbw(cbw, static_cast<int>(bestTokens.size()));
    const float boosted = bestScore + weight;
    // With a term score of -8.0 and a boost of 3.9 the term stands at -4.1: it replaces words
    // scored -5.0 but not words scored -4.0. A tie keeps the transcript.
    const bool shouldReplace = originalScore < boosted;

    // Only the first word of the span decides the capital; the other words' case is not carried
    // over.
    const std::vector<std::string> originalWords = splitAtSpaces(candidate.originalPhrase);
    const std::string replacement = preserveCapitalization(
        originalWords.empty() ? candidate.originalPhrase : originalWords.front(),
        candidate.vocabTerm);
    const std::string reason =
        std::string(candidate.spanLength < 2 ? "CTC-vs-CTC" : "CTC-vs-CTC (multi-word)") + " '" +
        candidate.vocabTerm + "'=" + FloatText::fixed(boosted, 2) + " > '" +
        candidate.originalPhrase + "'=" + FloatText::fixed(originalScore, 2);

    // Checked once here to avoid formatting all these lines when debugging is off.
    if (debugMode) {
        debug(std::string("  ") + (candidate.spanLength >= 2 ? "[MULTI] " : "") + "'" +
              candidate.originalPhrase + "' vs '" + candidate.vocabTerm +
              "' (sim=" + FloatText::fixed(candidate.similarity, 2) +
              ", span=" + std::to_string(candidate.spanLength) + ")");
        debug("    Time: " + FloatText::fixed(candidate.spanStartTime, 2) + "s - " +
              FloatText::fixed(candidate.spanEndTime, 2) + "s");
        debug("    Original CTC: " + FloatText::fixed(originalScore, 2));
        std::string vocabLine = "    Vocab CTC: " + FloatText::fixed(bestScore, 2) + " (" +
                                (bestWithoutBoundary ? "without" : "with") + " boundary) + " +
                                FloatText::fixed(weight, 2) + " = " + FloatText::fixed(boosted, 2);
        if (config.useAdaptiveThresholds) {
            vocabLine += " (adaptive cbw=" + FloatText::fixed(weight, 2) +
                         ", base=" + FloatText::fixed(cbw, 2) +
                         ", tokens=" + std::to_string(bestTokens.size()) + ")";
        }
        debug(vocabLine);
        debug(std::string("    -> ") + (shouldReplace ? "REPLACE" : "KEEP"));
    }
    return {shouldReplace, originalScore, boosted, replacement, reason};
}

} // namespace kestrune
