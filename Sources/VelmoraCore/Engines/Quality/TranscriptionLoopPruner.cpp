#include "TranscriptionLoopPruner.h"

#include "VelmoraCore/Engines/Quality/TranscriptWordNormalization.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace velmora::TranscriptionLoopPruner {

namespace {

constexpr int maximumLongPasses = 12;
constexpr qsizetype longPassMinimumTokens = 12;
constexpr qsizetype shortPassMinimumTokens = 8;
constexpr qsizetype longSearchMinimumRemaining = 6;
constexpr qsizetype longSearchWidePhraseLimit = 95;
constexpr qsizetype longestPhrase = 32;
constexpr qint64 shortPhraseRequiredCopies = 4;
constexpr qint64 longPhraseRequiredCopies = 3;

struct RepeatedRun {
    qsizetype phraseLength = 0;
    qint64 copyCount = 0;
};

// The tokens of one pass. Each token's normalised form is computed once and
// interned as a number, so windows compare as short lists of integers.
class TokenSequence {
public:
    explicit TokenSequence(const QString& text)
        : tokens_(TranscriptWordNormalization::whitespaceSeparatedTokens(text)) {
        QHash<QString, int> wordIDs;
        wordIDs_.reserve(tokens_.size());
        for (const auto& token : tokens_) {
            const QString word = TranscriptWordNormalization::alphanumericLowercased(token);
            if (word.isEmpty()) {
                wordIDs_.push_back(noWord);
                continue;
            }
            auto entry = wordIDs.constFind(word);
            if (entry == wordIDs.constEnd()) {
                entry = wordIDs.insert(word, int(isHighFrequency_.size()));
                isHighFrequency_.push_back(TranscriptWordNormalization::isHighFrequencyWord(word));
            }
            wordIDs_.push_back(*entry);
        }
    }

    qsizetype size() const { return tokens_.size(); }
    const QString& token(qsizetype index) const { return tokens_.at(index); }

    // The comparison form of tokens [start, start + length): the normalised
    // words with the tokens that normalise to nothing left out.
    std::vector<int> normalizedTokens(qsizetype start, qsizetype length) const {
        std::vector<int> words;
        words.reserve(static_cast<size_t>(length));
        for (qsizetype index = start; index < start + length; ++index) {
            if (wordIDs_[index] != noWord) {
                words.push_back(wordIDs_[index]);
            }
        }
        return words;
    }

    // A window can be a loop only when some word of it is not a common
    // function word (and so it has at least one word).
    bool qualifies(const std::vector<int>& words) const {
        return std::any_of(words.begin(), words.end(),
                           [this](int word) { return !isHighFrequency_[word]; });
    }

private:
    static constexpr int noWord = -1;

    QStringList tokens_;
    std::vector<int> wordIDs_;
    std::vector<bool> isHighFrequency_;
};

// Consecutive copies of the window at start (itself included), or nothing when
// the window cannot form a loop.
std::optional<qint64> copyCount(const TokenSequence& tokens, qsizetype start, qsizetype length) {
    const auto phrase = tokens.normalizedTokens(start, length);
    if (!tokens.qualifies(phrase)) {
        return std::nullopt;
    }
    qint64 count = 1;
    for (qsizetype next = start + length; next + length <= tokens.size(); next += length) {
        if (tokens.normalizedTokens(next, length) != phrase) {
            break;
        }
        ++count;
    }
    return count;
}

qint64 requiredCopies(qsizetype phraseLength) {
    return phraseLength <= 3 ? shortPhraseRequiredCopies : longPhraseRequiredCopies;
}

// Tries 2, 3, then the longest allowed length down to 4; the first length
// with enough copies wins.
std::optional<RepeatedRun> repeatedRun(qsizetype start, const TokenSequence& tokens) {
    const qsizetype remaining = tokens.size() - start;
    if (remaining < longSearchMinimumRemaining) {
        return std::nullopt;
    }
    const qsizetype maximumLength =
        remaining <= longSearchWidePhraseLimit ? remaining / 3 : longestPhrase;
    std::vector<qsizetype> lengths{2, 3};
    for (qsizetype length = maximumLength; length >= 4; --length) {
        lengths.push_back(length);
    }
    for (const qsizetype length : lengths) {
        if (length > maximumLength) {
            continue;
        }
        const auto count = copyCount(tokens, start, length);
        if (count && *count >= requiredCopies(length)) {
            return RepeatedRun{length, *count};
        }
    }
    return std::nullopt;
}

// Two-token phrases when at least 8 tokens remain, then three-token phrases
// when at least 12 remain; four copies either way.
std::optional<RepeatedRun> shortRepeatedRun(qsizetype start, const TokenSequence& tokens) {
    const qsizetype remaining = tokens.size() - start;
    for (const qsizetype length : {qsizetype{2}, qsizetype{3}}) {
        if (remaining < 4 * length) {
            continue;
        }
        const auto count = copyCount(tokens, start, length);
        if (count && *count >= shortPhraseRequiredCopies) {
            return RepeatedRun{length, *count};
        }
    }
    return std::nullopt;
}

using RunSearch = std::optional<RepeatedRun> (*)(qsizetype, const TokenSequence&);

TranscriptionLoopPruningResult unchanged(const QString& text) {
    return {text, false, 0};
}

// One left-to-right pass keeping the first copy of every run found.
TranscriptionLoopPruningResult prunePass(const QString& text, qsizetype minimumTokens,
                                         RunSearch search) {
    const TokenSequence tokens(text);
    if (tokens.size() < minimumTokens) {
        return unchanged(text);
    }
    QStringList output;
    qint64 removed = 0;
    qsizetype position = 0;
    while (position < tokens.size()) {
        if (const auto run = search(position, tokens)) {
            for (qsizetype index = 0; index < run->phraseLength; ++index) {
                output.append(tokens.token(position + index));
            }
            removed += run->copyCount - 1;
            position += run->phraseLength * run->copyCount;
        } else {
            output.append(tokens.token(position));
            ++position;
        }
    }
    if (removed == 0) {
        return unchanged(text);
    }
    return {output.join(QLatin1Char(' ')), true, removed};
}

TranscriptionLoopPruningResult pruneOnce(const QString& text) {
    return prunePass(text, longPassMinimumTokens, repeatedRun);
}

TranscriptionLoopPruningResult pruneShortLoops(const QString& text) {
    return prunePass(text, shortPassMinimumTokens, shortRepeatedRun);
}

} // namespace

TranscriptionLoopPruningResult prune(const QString& text) {
    QString current = text;
    qint64 totalRemoved = 0;
    for (int pass = 0; pass < maximumLongPasses; ++pass) {
        const auto result = pruneOnce(current);
        if (!result.didPrune) {
            break;
        }
        current = result.text;
        totalRemoved += result.removedRepeatCount;
    }
    const auto shortResult = pruneShortLoops(current);
    if (shortResult.didPrune) {
        current = shortResult.text;
        totalRemoved += shortResult.removedRepeatCount;
    }
    if (totalRemoved < 1) {
        return unchanged(text);
    }
    return {current, true, totalRemoved};
}

} // namespace velmora::TranscriptionLoopPruner
