/*
 * Compares a rewrite with its transcript in steps that go from cheap to costly: empty texts first,
 * then the ratio of the word counts, then the word-level edit distance. Case and punctuation at
 * the edges of words are levelled out only for the last step, so the counts are those of the raw
 * tokens.
 */
#include "EnhancementOutputGuard.h"

#include "VelmoraCore/Engines/Quality/TranscriptWordNormalization.h"
#include "VelmoraCore/Support/EditDistance.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace velmora::EnhancementOutputGuard {
namespace {

// The number of UTF-16 code units of a Unicode scalar.
qsizetype codeUnitLength(char32_t scalar) {
    return QChar::requiresSurrogates(scalar) ? 2 : 1;
}

// The word lower-cased, with punctuation trimmed from both ends; a word of
// punctuation alone becomes empty.
QString normalizedWord(const QString& word) {
    using namespace UnicodeTextSupport;
    const QString lowered = lowercased(word);
    QStringView trimmed(lowered);
    // Works by whole scalars, as punctuation outside the basic plane takes two code units and must
    // not be cut in half.
    while (!trimmed.isEmpty() && isPunctuation(firstScalar(trimmed))) {
        trimmed = trimmed.sliced(codeUnitLength(firstScalar(trimmed)));
    }
    while (!trimmed.isEmpty() && isPunctuation(lastScalar(trimmed))) {
        trimmed.chop(codeUnitLength(lastScalar(trimmed)));
    }
    return trimmed.toString();
}

QStringList normalizedWords(const QStringList& words) {
    QStringList normalized;
    normalized.reserve(words.size());
    for (const QString& word : words) {
        // A word of punctuation alone stays in the list as an empty entry, so positions and counts
        // still match the raw tokens.
        normalized.append(normalizedWord(word));
    }
    return normalized;
}

} // namespace

bool isAcceptable(const QString& enhanced, const QString& original) {
    const QStringList originalWords =
        TranscriptWordNormalization::whitespaceSeparatedTokens(original);
    const QStringList enhancedWords =
        TranscriptWordNormalization::whitespaceSeparatedTokens(enhanced);
    // Must come before the ratio, which divides by this count.
    if (originalWords.isEmpty()) {
        return true;
    }
    if (enhancedWords.isEmpty()) {
        return false;
    }
    const double lengthRatio =
        static_cast<double>(enhancedWords.size()) / static_cast<double>(originalWords.size());
    // Both bounds are inclusive: for 10 transcript words, 5 to 20 pass.
    if (lengthRatio < minimumLengthRatio || lengthRatio > maximumLengthRatio) {
        return false;
    }
    const qsizetype distance =
        editDistance(normalizedWords(enhancedWords), normalizedWords(originalWords));
    const auto longer = std::max(enhancedWords.size(), originalWords.size());
    // With 10 words on both sides, 6 edits give 0.6 and pass, while 7 give 0.7 and fail.
    return static_cast<double>(distance) / static_cast<double>(longer) <=
           maxNormalizedWordEditDistance;
}

} // namespace velmora::EnhancementOutputGuard
