/*
 * Grades a transcript by looking for the repeated passages that a looping decoder leaves behind.
 * An empty processed text is reported first; otherwise the raw text goes through three searches:
 * equal sentences in a row, phrases back to back, and phrases that recur densely with other words
 * between them. The first hit ends the search and its text is quoted in the report's message.
 */
#include "TranscriptionQualityAnalyzer.h"

#include "VelmoraCore/Engines/Quality/TranscriptWordNormalization.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace velmora::TranscriptionQualityAnalyzer {

namespace {

constexpr qsizetype sentenceSearchMinimumMatches = 3;
constexpr qsizetype sentenceMinimumWords = 4;
constexpr int sentenceRepeatsForLoop = 3;

// Eight words just hold four copies of a two-word phrase, and the window of 32 caps the phrase at
// 32 / 4 = 8 words.
constexpr qsizetype phraseSearchMinimumWords = 8;
constexpr qsizetype phraseSearchWordWindow = 32;
constexpr qint64 phraseRepeatsForLoop = 4;

// 16 words allow phrases of up to 16 / 4 = 4 words, and from 24 words on the limit stays at 6. The
// window bounds the phrase length only; the whole text is searched.
constexpr qsizetype anchorSearchMinimumWords = 16;
constexpr qsizetype anchorSearchWordWindow = 24;
constexpr qsizetype anchorShortestPhrase = 3;
constexpr qsizetype anchorOccurrences = 5;
constexpr double anchorMinimumDensity = 0.45;

QStringList normalizedWords(const QString& text) {
    return TranscriptWordNormalization::alphanumericWords(text);
}

// The same sentence (compared by its words) three times in a row; the loop
// text is the first of them as written.
std::optional<QString> repeatedSentenceLoop(const QString& text) {
    // Matches text with its closing marks, or an unclosed tail: "Stop now... Go" gives "Stop
    // now..." and " Go". A decimal point closes a sentence too.
    static const QRegularExpression sentence(QStringLiteral("[^.!?]+[.!?]+|[^.!?]+$"));
    std::vector<QString> sentences;
    auto matches = sentence.globalMatch(text);
    while (matches.hasNext()) {
        sentences.push_back(matches.next().captured());
    }
    if (qsizetype(sentences.size()) < sentenceSearchMinimumMatches) {
        return std::nullopt;
    }

    std::optional<QString> previousKey;
    int runCount = 0;
    QString runFirstSentence;
    for (const auto& match : sentences) {
        const QString trimmed = match.trimmed();
        const QStringList words = normalizedWords(trimmed);
        // A sentence of fewer than four words ends the run, so "Yes. Yes. Yes." is no loop here,
        // and a short sentence between two equal ones makes the count start over.
        if (words.size() < sentenceMinimumWords) {
            previousKey.reset();
            runCount = 0;
            runFirstSentence.clear();
            continue;
        }
        const QString key = words.join(QLatin1Char(' '));
        // An empty previousKey differs from every key, so the first long sentence, or the first
        // after a short one, starts a run of 1.
        if (previousKey != key) {
            previousKey = key;
            runCount = 1;
            runFirstSentence = trimmed;
            continue;
        }
        if (++runCount >= sentenceRepeatsForLoop) {
            return runFirstSentence;
        }
    }
    return std::nullopt;
}

// Consecutive copies of words[start, start + length), the first included.
qint64 consecutiveCopies(const QStringList& words, qsizetype start, qsizetype length) {
    qint64 count = 1;
    // The bound keeps the comparison inside the list and leaves out an incomplete last copy: seven
    // words hold at most three copies of a two-word phrase.
    for (qsizetype next = start + length; next + length <= words.size(); next += length) {
        if (!std::equal(words.begin() + start, words.begin() + start + length,
                        words.begin() + next)) {
            break;
        }
        ++count;
    }
    return count;
}

// A phrase of 2 to 8 words four times in a row, scanned in whole blocks of the
// phrase length from the first word.
std::optional<QString> repeatedPhraseLoop(const QStringList& words) {
    const qsizetype wordCount = words.size();
    if (wordCount < phraseSearchMinimumWords) {
        return std::nullopt;
    }
    // Four copies must fit, so 8 words allow length 2, 20 words length 5, and 32 or more length 8.
    const qsizetype longestPhrase = std::min(wordCount, phraseSearchWordWindow) / 4;
    for (qsizetype length = 2; length <= longestPhrase; ++length) {
        qsizetype start = 0;
        while (start + 4 * length <= wordCount) {
            const qint64 count = consecutiveCopies(words, start, length);
            // Function words are not exempt in this search: "of the" four times in a row is a
            // loop.
            if (count >= phraseRepeatsForLoop) {
                return words.mid(start, length).join(QLatin1Char(' '));
            }
            // The count is at least 1, so the scan always advances, and start stays a multiple of
            // length. In "x a b a b a b a b a" with length 2, "x a" counts once and the scan moves
            // to word 2, where "b a" has four copies and is reported.
            start += count * length;
        }
    }
    return std::nullopt;
}

// A phrase of 3 to 6 words (not only function words) whose five consecutive
// occurrences cover at least 45 % of the words between them.
std::optional<QString> repeatedAnchorPhraseLoop(const QStringList& words) {
    const qsizetype wordCount = words.size();
    if (wordCount < anchorSearchMinimumWords) {
        return std::nullopt;
    }
    const qsizetype longestPhrase = std::min(wordCount, anchorSearchWordWindow) / 4;
    // Longer phrases are tried first, so the report names the longest length that qualifies.
    for (qsizetype length = longestPhrase; length >= anchorShortestPhrase; --length) {
        // Keys in order of first appearance, so the report names the earliest
        // qualifying phrase.
        QHash<QString, std::vector<qsizetype>> startsByPhrase;
        QStringList phrasesInOrder;
        // Starts move by one word, so occurrences may overlap: seven equal words hold five starts
        // of a three-word phrase.
        for (qsizetype start = 0; start + length <= wordCount; ++start) {
            const QStringList phrase = words.mid(start, length);
            if (std::all_of(phrase.begin(), phrase.end(),
                            TranscriptWordNormalization::isHighFrequencyWord)) {
                continue;
            }
            const QString key = phrase.join(QLatin1Char(' '));
            auto& starts = startsByPhrase[key];
            if (starts.empty()) {
                phrasesInOrder.append(key);
            }
            starts.push_back(start);
        }
        for (const auto& key : phrasesInOrder) {
            const auto& starts = startsByPhrase[key];
            // Slides over each group of five neighbouring starts, so a dense stretch is found even
            // when the phrase also occurs far away.
            for (size_t first = 0; first + anchorOccurrences <= starts.size(); ++first) {
                // Counts the words from the start of the first occurrence to the end of the fifth.
                // For a three-word phrase, 15 / 33 is about 0.455 and passes, while 15 / 34 is
                // about 0.441 and does not.
                const qsizetype span =
                    starts[first + anchorOccurrences - 1] + length - starts[first];
                if (span >= 1 &&
                    double(anchorOccurrences * length) / double(span) >= anchorMinimumDensity) {
                    return key;
                }
            }
        }
    }
    return std::nullopt;
}

// The sentence search needs the punctuation and so runs on the text itself; the other two share
// one word list and return lower-cased words joined by spaces.
std::optional<QString> firstLoop(const QString& rawText) {
    if (auto loop = repeatedSentenceLoop(rawText)) {
        return loop;
    }
    const QStringList words = normalizedWords(rawText);
    if (auto loop = repeatedPhraseLoop(words)) {
        return loop;
    }
    return repeatedAnchorPhraseLoop(words);
}

} // namespace

// The processed text only decides whether the transcript is empty; loops are sought in the raw
// text alone. The report holds at most one issue, and language and duration do not affect it.
TranscriptionQualityReport analyze(const QString& rawText, const QString& processedText,
                                   const std::optional<QString>& /*language*/,
                                   double /*duration*/) {
    if (processedText.trimmed().isEmpty()) {
        return {TranscriptQualityState::processingFailed,
                {{TranscriptionQualityIssueKind::emptyTranscript,
                  QString::fromUtf8(emptyTranscriptMessage)}}};
    }
    if (const auto loop = firstLoop(rawText.trimmed())) {
        return {TranscriptQualityState::likelyBroken,
                {{TranscriptionQualityIssueKind::repeatedLoop,
                  QString::fromUtf8(repeatedLoopMessagePrefix) + *loop}}};
    }
    return TranscriptionQualityReport::good();
}

// Examines no text: the caller has already found the capture incomplete, and its message becomes
// the only issue.
TranscriptionQualityReport incompleteCapture(const QString& message) {
    return {TranscriptQualityState::incompleteCapture,
            {{TranscriptionQualityIssueKind::incompleteCapture, message}}};
}

} // namespace velmora::TranscriptionQualityAnalyzer
