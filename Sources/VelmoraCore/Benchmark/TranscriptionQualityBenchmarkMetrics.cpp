/*
 * Computes the benchmark's figures: error rates, the word alignment, n-gram repetition and phrase
 * lookup. Words or characters are first turned into keys by a vocabulary, so the inner loops
 * compare keys instead of strings; keys are comparable only within the vocabulary that made them.
 * For the alignment, AlignmentCostTable supplies edit costs, alignmentOperations traces the
 * cheapest path back through them, and alignmentReport groups the resulting operations into spans
 * with two PendingRun collectors.
 */
#include "TranscriptionQualityBenchmarkMetrics.h"

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmark.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace velmora::TranscriptionQualityBenchmark {

namespace {

using Key = TranscriptComparisonVocabulary::Key;
using Count = qint32;

// The rows of the alignment's cost table, rebuilt in blocks so the whole table
// is never held: every blockHeight-th row is kept from a first pass, and the
// rows of one block are recomputed from its first row when the trace back
// reaches it.
class AlignmentCostTable {
public:
    // Cell (i, j) holds the fewest edits that turn the first i reference words into the first j
    // candidate words. This pass computes every row but keeps only the checkpoints. With 10
    // reference words the block height is ceil(sqrt(10)) = 4, and rows 0, 4 and 8 are kept. The
    // lower bound of 1 keeps the height usable as a divisor.
    AlignmentCostTable(const std::vector<Key>& reference, const std::vector<Key>& candidate)
        : reference_(reference)
        , candidate_(candidate)
        , width_(candidate.size() + 1)
        , blockHeight_(
              std::max<size_t>(1, size_t(std::ceil(std::sqrt(double(reference.size())))))) {
        std::vector<Count> row(width_);
        for (size_t j = 0; j < width_; ++j) {
            row[j] = Count(j);
        }
        checkpoints_.push_back(row);
        std::vector<Count> next(width_);
        for (size_t i = 1; i <= reference_.size(); ++i) {
            fillRow(i, row, next);
            // After the swap, row holds row i and next is the buffer to overwrite, so the
            // checkpoint below must be taken from row.
            std::swap(row, next);
            if (i % blockHeight_ == 0) {
                checkpoints_.push_back(row);
            }
        }
    }

    // Rows i - 1 and i of the table (i at least 1), from one block; valid
    // until rows of another block are asked for.
    std::pair<const Count*, const Count*> rowsEndingAt(size_t i) {
        // Neighbouring blocks share their boundary row, so both requested rows always lie in one
        // block. With height 4, i = 4 gives block 0 and rows 3 and 4, while i = 5 gives block 1
        // and rows 4 and 5.
        const size_t block = (i - 1) / blockHeight_;
        // The trace back only moves to equal or lower rows, so each block is loaded at most once
        // and the recomputation costs no more than about one extra pass over the table.
        if (!loadedBlock_ || *loadedBlock_ != block) {
            loadBlock(block);
        }
        const Count* above = blockRows_.data() + (i - 1 - block * blockHeight_) * width_;
        return {above, above + width_};
    }

private:
    void fillRow(size_t i, const std::vector<Count>& previous, std::vector<Count>& current) const {
        fillRow(i, previous.data(), current.data());
    }

    // previous must be the finished row i - 1. The three choices are the diagonal step, free for
    // equal words and otherwise one substitution, an insertion from the left and a deletion from
    // above.
    void fillRow(size_t i, const Count* previous, Count* current) const {
        const Key word = reference_[i - 1];
        current[0] = Count(i);
        for (size_t j = 1; j < width_; ++j) {
            const Count diagonal = previous[j - 1] + (word == candidate_[j - 1] ? 0 : 1);
            current[j] = std::min({diagonal, current[j - 1] + 1, previous[j] + 1});
        }
    }

    // Rows block * blockHeight_ up to the block's last row, from its checkpoint.
    void loadBlock(size_t block) {
        const size_t first = block * blockHeight_;
        // The last block may be shorter. With 10 words and height 4, block 2 spans rows 8 to 10,
        // which makes three rows including its checkpoint.
        const size_t last = std::min(first + blockHeight_, reference_.size());
        blockRows_.resize((last - first + 1) * width_);
        std::copy(checkpoints_[block].begin(), checkpoints_[block].end(), blockRows_.begin());
        for (size_t i = first + 1; i <= last; ++i) {
            fillRow(i, blockRows_.data() + (i - 1 - first) * width_,
                    blockRows_.data() + (i - first) * width_);
        }
        loadedBlock_ = block;
    }

    // The key lists are held by reference and read again whenever a block is loaded, so they must
    // outlive the table.
    const std::vector<Key>& reference_;
    const std::vector<Key>& candidate_;
    size_t width_;
    size_t blockHeight_;
    // Entry k is row k * blockHeight_, starting with row 0.
    std::vector<std::vector<Count>> checkpoints_;
    std::vector<Count> blockRows_;
    std::optional<size_t> loadedBlock_;
};

// Collects one side's unmatched words into spans.
class PendingRun {
public:
    // The run writes into the caller's vector, which must outlive it.
    explicit PendingRun(std::vector<TranscriptionAlignmentSpan>& spans) : spans_(spans) {}

    // Only the first word's index is stored, so the words added between two flushes must be
    // consecutive in their transcript.
    void append(const QString& word, qsizetype index) {
        if (words_.isEmpty()) {
            startIndex_ = index;
        }
        words_.append(word);
    }

    // Words "b" and "c" from index 1 become one span with the text "b c", start 1 and count 2. An
    // empty run adds nothing, so flushing at each of several matches in a row has no effect.
    void flush() {
        if (words_.isEmpty()) {
            return;
        }
        spans_.push_back(TranscriptionAlignmentSpan{words_.join(u' '), startIndex_, words_.size()});
        words_.clear();
    }

private:
    std::vector<TranscriptionAlignmentSpan>& spans_;
    QStringList words_;
    qsizetype startIndex_ = 0;
};

bool containsKeys(const std::vector<Key>& phrase, const std::vector<Key>& candidate) {
    // An empty phrase needs its own answer, because std::search finds an empty pattern at the
    // start of a non-empty range and would report it as contained.
    if (phrase.empty() || candidate.size() < phrase.size()) {
        return false;
    }
    return std::search(candidate.begin(), candidate.end(), phrase.begin(), phrase.end()) !=
           candidate.end();
}

} // namespace

// The side an operation does not touch gets an empty word and index -1, here and in insertion.
AlignmentOperation AlignmentOperation::deletion(QString word, qsizetype index) {
    return AlignmentOperation{Kind::deletion, std::move(word), index, {}, -1};
}

AlignmentOperation AlignmentOperation::insertion(QString word, qsizetype index) {
    return AlignmentOperation{Kind::insertion, {}, -1, std::move(word), index};
}

AlignmentOperation AlignmentOperation::substitution(QString referenceWord, qsizetype referenceIndex,
                                                    QString candidateWord,
                                                    qsizetype candidateIndex) {
    return AlignmentOperation{Kind::substitution, std::move(referenceWord), referenceIndex,
                              std::move(candidateWord), candidateIndex};
}

// No words or indexes are passed, because alignmentReport uses a match only to close the open
// runs.
AlignmentOperation AlignmentOperation::match() {
    return AlignmentOperation{};
}

QString canonicalComparisonText(const QStringList& words) {
    return words.join(u' ');
}

double wordErrorRate(const QStringList& referenceWords, const QStringList& candidateWords) {
    // With no reference words there is nothing to divide by, so the rate is 1 for any candidate
    // words and 0 for none. Otherwise it can exceed 1: one reference word against three different
    // candidate words costs 3 edits, a rate of 3.0.
    if (referenceWords.isEmpty()) {
        return candidateWords.isEmpty() ? 0.0 : 1.0;
    }
    TranscriptComparisonVocabulary vocabulary;
    const std::vector<Key> reference = vocabulary.keys(referenceWords);
    const std::vector<Key> candidate = vocabulary.keys(candidateWords);
    return double(editDistance(reference, candidate)) / double(reference.size());
}

std::optional<double> exactCharacterErrorRate(const QString& referenceText,
                                              const QString& candidateText) {
    constexpr qint64 workLimit = 5'000'000;
    TranscriptComparisonVocabulary vocabulary;
    const std::vector<Key> candidate = vocabulary.characterKeys(candidateText);
    const auto candidateCount = qint64(candidate.size());
    // Dividing the limit avoids a product that could overflow. A candidate of 2,000 characters
    // allows a reference of up to 2,500; one character more gives no rate. The lower bound of 1
    // covers an empty candidate.
    const qint64 largestReference = workLimit / std::max<qint64>(candidateCount, 1);
    // Counting the reference's characters is cheap next to keying them; a
    // reference over the limit is never keyed.
    const qsizetype referenceCount = UnicodeTextSupport::graphemeCount(referenceText);
    if (referenceCount > largestReference) {
        return std::nullopt;
    }
    // This comes after the limit check, but an empty reference always passes that check, even when
    // the candidate is so long that the limit is 0.
    if (referenceCount == 0) {
        return candidateCount > 0 ? 1.0 : 0.0;
    }
    const std::vector<Key> reference = vocabulary.characterKeys(referenceText);
    return double(editDistance(reference, candidate)) / double(reference.size());
}

std::vector<AlignmentOperation> alignmentOperations(const QStringList& referenceWords,
                                                    const QStringList& candidateWords) {
    std::vector<AlignmentOperation> operations;
    if (referenceWords.isEmpty()) {
        for (qsizetype j = 0; j < candidateWords.size(); ++j) {
            operations.push_back(AlignmentOperation::insertion(candidateWords[j], j));
        }
        return operations;
    }
    if (candidateWords.isEmpty()) {
        for (qsizetype i = 0; i < referenceWords.size(); ++i) {
            operations.push_back(AlignmentOperation::deletion(referenceWords[i], i));
        }
        return operations;
    }
    TranscriptComparisonVocabulary vocabulary;
    const std::vector<Key> reference = vocabulary.keys(referenceWords);
    const std::vector<Key> candidate = vocabulary.keys(candidateWords);
    AlignmentCostTable table(reference, candidate);

    size_t i = reference.size();
    size_t j = candidate.size();
    while (i > 0 || j > 0) {
        // Row 0 has no row above it, so rowsEndingAt cannot be asked for it. The candidate words
        // still left are all insertions.
        if (i == 0) {
            --j;
            operations.push_back(
                AlignmentOperation::insertion(candidateWords[qsizetype(j)], qsizetype(j)));
            continue;
        }
        const auto [above, current] = table.rowsEndingAt(i);
        const Count here = current[j];
        // Ties are settled by the order of the branches: match, substitution, deletion, insertion.
        // For reference "a b" and candidate "c", both words could pair with "c" at cost 2; the
        // trace starts at the end, so "b" is substituted and "a" deleted. At j = 0 the cost is i,
        // one more than above, so the deletion branch is taken and j - 1 is never used.
        if (j >= 1 && reference[i - 1] == candidate[j - 1] && here == above[j - 1]) {
            operations.push_back(AlignmentOperation::match());
            --i;
            --j;
        } else if (j >= 1 && here == above[j - 1] + 1) {
            operations.push_back(AlignmentOperation::substitution(
                referenceWords[qsizetype(i - 1)], qsizetype(i - 1),
                candidateWords[qsizetype(j - 1)], qsizetype(j - 1)));
            --i;
            --j;
        } else if (here == above[j] + 1) {
            operations.push_back(
                AlignmentOperation::deletion(referenceWords[qsizetype(i - 1)], qsizetype(i - 1)));
            --i;
        } else {
            operations.push_back(
                AlignmentOperation::insertion(candidateWords[qsizetype(j - 1)], qsizetype(j - 1)));
            --j;
        }
    }
    // The trace collected the operations from the last word to the first, while alignmentReport
    // needs them in reading order.
    std::reverse(operations.begin(), operations.end());
    return operations;
}

TranscriptionAlignmentReport alignmentReport(const QStringList& referenceWords,
                                             const QStringList& candidateWords) {
    TranscriptionAlignmentReport report;
    report.referenceWordCount = referenceWords.size();
    report.candidateWordCount = candidateWords.size();
    PendingRun dropped(report.droppedSpans);
    PendingRun hallucinated(report.hallucinationSpans);
    for (const AlignmentOperation& operation :
         alignmentOperations(referenceWords, candidateWords)) {
        switch (operation.kind) {
        case AlignmentOperation::Kind::deletion:
            dropped.append(operation.referenceWord, operation.referenceIndex);
            break;
        case AlignmentOperation::Kind::insertion:
            hallucinated.append(operation.candidateWord, operation.candidateIndex);
            break;
        // A substitution extends both runs, and only a match closes them. Each run therefore holds
        // consecutive indexes. Reference "a b c d" against "a x d" gives the dropped span "b c"
        // and the hallucinated span "x", both starting at index 1.
        case AlignmentOperation::Kind::substitution:
            dropped.append(operation.referenceWord, operation.referenceIndex);
            hallucinated.append(operation.candidateWord, operation.candidateIndex);
            break;
        case AlignmentOperation::Kind::match:
            dropped.flush();
            hallucinated.flush();
            break;
        }
    }
    // A transcript that ends in unmatched words has no later match to close its runs.
    dropped.flush();
    hallucinated.flush();
    return report;
}

double repeatedNGramDensity(const QStringList& words, qsizetype size) {
    // This also guarantees at least one position, so the unsigned subtraction below cannot wrap
    // and the final division has a non-zero divisor.
    if (size < 1 || words.size() < size) {
        return 0.0;
    }
    TranscriptComparisonVocabulary vocabulary;
    const std::vector<Key> keys = vocabulary.keys(words);
    const size_t n = size_t(size);
    const size_t positions = keys.size() - n + 1;
    // A rolling hash finds the candidates for an earlier equal n-gram; the
    // n-grams themselves are compared, so a collision never counts as a repeat
    // and no joined n-gram text is ever built.
    constexpr quint64 base = 1'000'003;
    quint64 highestPower = 1;
    for (size_t k = 1; k < n; ++k) {
        highestPower *= base;
    }
    quint64 hash = 0;
    for (size_t k = 0; k < n; ++k) {
        hash = hash * base + quint64(keys[k]);
    }
    std::unordered_map<quint64, std::vector<size_t>> firstStartsByHash;
    size_t repeats = 0;
    for (size_t start = 0; start < positions; ++start) {
        if (start > 0) {
            // Removes the leaving key's share, shifts the rest by one place and adds the entering
            // key. For keys 5, 7, 9 and size 2, 5 * base + 7 becomes 7 * base + 9. Unsigned
            // overflow wraps the same way for equal n-grams, so their hashes stay equal.
            hash = (hash - quint64(keys[start - 1]) * highestPower) * base +
                   quint64(keys[start + n - 1]);
        }
        std::vector<size_t>& starts = firstStartsByHash[hash];
        const bool seen = std::any_of(starts.begin(), starts.end(), [&](size_t earlier) {
            return std::equal(keys.begin() + qsizetype(earlier),
                              keys.begin() + qsizetype(earlier + n),
                              keys.begin() + qsizetype(start));
        });
        if (seen) {
            ++repeats;
        } else {
            // Only the first start of each distinct n-gram is stored, so a list grows beyond one
            // entry only through a hash collision.
            starts.push_back(start);
        }
    }
    // For the words "a b a b" and size 2 the n-grams are "a b", "b a" and "a b": one repeat in
    // three positions, or 1 / 3. Overlapping n-grams count as well.
    return double(repeats) / double(positions);
}

bool containsPhrase(const QString& phrase, const QStringList& candidateWords) {
    TranscriptComparisonVocabulary vocabulary;
    const std::vector<Key> candidate = vocabulary.keys(candidateWords);
    return containsPhrase(phrase, candidate, vocabulary);
}

bool containsPhrase(const QString& phrase, const std::vector<Key>& candidateKeys,
                    const TranscriptComparisonVocabulary& vocabulary) {
    std::vector<Key> phraseKeys;
    for (const QString& word : normalizedWords(phrase)) {
        // The lookup adds nothing to the vocabulary, which is why many phrases can share one. A
        // word without a key cannot occur in the candidate that was keyed with it, so the phrase
        // is ruled out at once.
        const std::optional<Key> key = vocabulary.existingKey(word);
        if (!key) {
            return false;
        }
        phraseKeys.push_back(*key);
    }
    // The phrase must appear as adjacent words in the same order; its words scattered over the
    // candidate do not count.
    return containsKeys(phraseKeys, candidateKeys);
}

} // namespace velmora::TranscriptionQualityBenchmark
