#pragma once

#include "VelmoraCore/Benchmark/TranscriptComparisonVocabulary.h"
#include "VelmoraCore/Benchmark/TranscriptionAlignmentReport.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The comparison measures behind the benchmark evaluation, on normalised word
// lists. Words, characters and n-grams compare under canonical equivalence.
// Internal to the benchmark (its evaluation and its tests); pure functions.
namespace velmora::TranscriptionQualityBenchmark {

// One step of a word alignment.
struct AlignmentOperation {
    enum class Kind {
        // The reference word has no counterpart in the candidate.
        deletion,
        // The candidate word has no counterpart in the reference.
        insertion,
        // The reference word is aligned with a different candidate word.
        substitution,
        // A reference word is aligned with an equal candidate word.
        match,
    };

    Kind kind = Kind::match;
    // Set for deletion and substitution.
    QString referenceWord;
    qsizetype referenceIndex = -1;
    // Set for insertion and substitution.
    QString candidateWord;
    qsizetype candidateIndex = -1;

    bool operator==(const AlignmentOperation&) const = default;

    static AlignmentOperation deletion(QString word, qsizetype index);
    static AlignmentOperation insertion(QString word, qsizetype index);
    static AlignmentOperation substitution(QString referenceWord, qsizetype referenceIndex,
                                           QString candidateWord, qsizetype candidateIndex);
    static AlignmentOperation match();
};

// The words joined by single spaces: the text whose characters are compared.
QString canonicalComparisonText(const QStringList& words);

// Edit distance over the reference word count; for an empty reference 1.0 when
// the candidate has words, else 0.0.
double wordErrorRate(const QStringList& referenceWords, const QStringList& candidateWords);

// The character edit distance over the reference character count, for the
// canonical comparison texts; none when the reference holds more characters
// than 5,000,000 divided by the candidate's (the comparison would be too big).
std::optional<double> exactCharacterErrorRate(const QString& referenceText,
                                              const QString& candidateText);

// A minimal-cost alignment in reading order. Ties go to a match, then a
// substitution, then a deletion, then an insertion, tracing back from the
// ends, so the copies of a repeated word that stay unaligned are the earlier
// ones. Memory grows with the square root of the reference length times the
// candidate length.
std::vector<AlignmentOperation> alignmentOperations(const QStringList& referenceWords,
                                                    const QStringList& candidateWords);

// The dropped and hallucinated runs of the alignment; only matches separate
// runs.
TranscriptionAlignmentReport alignmentReport(const QStringList& referenceWords,
                                             const QStringList& candidateWords);

// The share of n-gram positions whose n-gram already occurred earlier; 0.0 for
// a size below 1 or fewer words than the size.
double repeatedNGramDensity(const QStringList& words, qsizetype size);

// True when the phrase's normalised words stand, one after another, in the
// candidate's words; a phrase without words is never contained.
bool containsPhrase(const QString& phrase, const QStringList& candidateWords);
// The same against candidate words already turned into keys of vocabulary.
bool containsPhrase(const QString& phrase,
                    const std::vector<TranscriptComparisonVocabulary::Key>& candidateKeys,
                    const TranscriptComparisonVocabulary& vocabulary);

} // namespace velmora::TranscriptionQualityBenchmark
