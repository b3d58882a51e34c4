/*
 * Pins down the word and character measures behind the benchmark, calling each function directly
 * on short lists. Edit distance supplies the cost, alignmentOperations gives one cheapest path
 * with a fixed choice among ties, and alignmentReport groups that path into spans between matches.
 * The error rates divide a distance by the reference length, with special values for an empty
 * reference. Words and characters are compared by canonical equivalence, so composed and
 * decomposed accents count as equal.
 */
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmark.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkMetrics.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::TranscriptionQualityBenchmark {
namespace {

using Op = AlignmentOperation;

// Splits at spaces and does nothing else: case and punctuation stay, unlike in normalizedWords.
// Skipping empty parts matters for "", which must give an empty list and not a list with one empty
// word.
QStringList words(const char* text) {
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// Insertion, deletion and substitution cost 1 each. Moving the 1 from front to back costs 2, one
// deletion and one insertion, because a move is not an operation of its own.
TEST(TranscriptionQualityBenchmarkEditDistanceTest, WorksOnAnyListOfComparableElements) {
    EXPECT_EQ(editDistance(words("a b c"), words("a x c")), 1);
    EXPECT_EQ(editDistance(words(""), words("a b")), 2);
    EXPECT_EQ(editDistance(words("a b"), words("")), 2);
    EXPECT_EQ(editDistance(std::string("kitten"), std::string("sitting")), 3);
    EXPECT_EQ(editDistance(std::vector<int>{1, 2, 3, 4}, std::vector<int>{2, 3, 4, 1}), 2);
}

// Several paths can share the lowest cost, and these rows fix which one is returned. For "a a"
// against "a" the trace starts at the end, pairs the last two words and so reports the first a as
// deleted. For "a b" against "b a", two substitutions win over an equally cheap deletion, match
// and insertion.
TEST(TranscriptionQualityBenchmarkAlignmentTest, TieOrderOfTheTraceBack) {
    const struct {
        const char* reference;
        const char* candidate;
        std::vector<Op> operations;
    } cases[] = {
        {"a b c",
         "a x c",
         {Op::match(), Op::substitution(QStringLiteral("b"), 1, QStringLiteral("x"), 1),
          Op::match()}},
        {"a b",
         "b a",
         {Op::substitution(QStringLiteral("a"), 0, QStringLiteral("b"), 0),
          Op::substitution(QStringLiteral("b"), 1, QStringLiteral("a"), 1)}},
        {"a b c d",
         "a d",
         {Op::match(), Op::deletion(QStringLiteral("b"), 1), Op::deletion(QStringLiteral("c"), 2),
          Op::match()}},
        {"a a", "a", {Op::deletion(QStringLiteral("a"), 0), Op::match()}},
        {"one two three",
         "one two two three",
         {Op::match(), Op::insertion(QStringLiteral("two"), 1), Op::match(), Op::match()}},
        {"", "a b", {Op::insertion(QStringLiteral("a"), 0), Op::insertion(QStringLiteral("b"), 1)}},
        {"a b", "", {Op::deletion(QStringLiteral("a"), 0), Op::deletion(QStringLiteral("b"), 1)}},
        // A substitution is taken before a deletion and an insertion.
        {"x a",
         "a y",
         {Op::substitution(QStringLiteral("x"), 0, QStringLiteral("a"), 0),
          Op::substitution(QStringLiteral("a"), 1, QStringLiteral("y"), 1)}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(alignmentOperations(words(testCase.reference), words(testCase.candidate)),
                  testCase.operations)
            << testCase.reference << " / " << testCase.candidate;
    }
}

// Everything between two matches is joined into one span per side, so a substitution appears in
// both lists. In the last row a becomes x, b matches, and c d becomes y z, which gives two spans
// on each side.
TEST(TranscriptionQualityBenchmarkAlignmentTest, ReportsRunsBetweenMatches) {
    using Spans = std::vector<TranscriptionAlignmentSpan>;
    const struct {
        const char* reference;
        const char* candidate;
        // Positions here count words of the reference.
        Spans dropped;
        // Positions here count words of the candidate, so they can differ from those of the
        // dropped spans.
        Spans hallucinated;
    } cases[] = {
        {"a b c", "a x c", {{QStringLiteral("b"), 1, 1}}, {{QStringLiteral("x"), 1, 1}}},
        {"a b", "b a", {{QStringLiteral("a b"), 0, 2}}, {{QStringLiteral("b a"), 0, 2}}},
        {"a b c d", "a d", {{QStringLiteral("b c"), 1, 2}}, {}},
        {"a a", "a", {{QStringLiteral("a"), 0, 1}}, {}},
        {"one two three", "one two two three", {}, {{QStringLiteral("two"), 1, 1}}},
        {"", "a b", {}, {{QStringLiteral("a b"), 0, 2}}},
        {"a b", "", {{QStringLiteral("a b"), 0, 2}}, {}},
        {"", "", {}, {}},
        {"a b c d e",
         "x b y z e",
         {{QStringLiteral("a"), 0, 1}, {QStringLiteral("c d"), 2, 2}},
         {{QStringLiteral("x"), 0, 1}, {QStringLiteral("y z"), 2, 2}}},
    };
    for (const auto& testCase : cases) {
        const auto report = alignmentReport(words(testCase.reference), words(testCase.candidate));
        EXPECT_EQ(report.droppedSpans, testCase.dropped)
            << testCase.reference << " / " << testCase.candidate;
        EXPECT_EQ(report.hallucinationSpans, testCase.hallucinated)
            << testCase.reference << " / " << testCase.candidate;
        EXPECT_EQ(report.referenceWordCount, words(testCase.reference).size());
        EXPECT_EQ(report.candidateWordCount, words(testCase.candidate).size());
    }
}

// The two spellings differ as QString values, with a precomposed é against e plus U+0301. A plain
// comparison would report a substitution and a rate of 1.
TEST(TranscriptionQualityBenchmarkAlignmentTest, CanonicallyEquivalentWordsMatch) {
    const auto operations =
        alignmentOperations({QStringLiteral("caf\u00e9")}, {QStringLiteral("cafe\u0301")});
    EXPECT_EQ(operations, std::vector<Op>{Op::match()});
    EXPECT_EQ(wordErrorRate({QStringLiteral("caf\u00e9")}, {QStringLiteral("cafe\u0301")}), 0.0);
}

// The alignment keeps its table in blocks; long lists cross many block
// borders, where a wrong row would show up as a cost that does not add up.
TEST(TranscriptionQualityBenchmarkAlignmentTest, LongAlignmentAgreesWithTheEditDistance) {
    QStringList reference;
    QStringList candidate;
    // Mixes all kinds of edits: most words differ by formula, every eleventh index adds no
    // counterpart, and every thirteenth adds a surplus word. Index 0 does both, so the candidate
    // begins with "extra".
    for (int index = 0; index < 1'500; ++index) {
        reference.append(QStringLiteral("w%1").arg(index % 37));
        if (index % 11 != 0) {
            candidate.append(QStringLiteral("w%1").arg((index * 7) % 41));
        }
        if (index % 13 == 0) {
            candidate.append(QStringLiteral("extra"));
        }
    }
    const auto operations = alignmentOperations(reference, candidate);
    qsizetype cost = 0;
    qsizetype referenceIndex = 0;
    qsizetype candidateIndex = 0;
    // Replays the operations with one cursor per list. Each edit must carry the current cursor
    // position, so a skipped, repeated or misordered step shows up at once.
    for (const Op& operation : operations) {
        switch (operation.kind) {
        case Op::Kind::match:
            // A match carries no indices, so the words under both cursors are compared instead.
            EXPECT_EQ(reference[referenceIndex], candidate[candidateIndex]);
            ++referenceIndex;
            ++candidateIndex;
            break;
        case Op::Kind::substitution:
            EXPECT_EQ(operation.referenceIndex, referenceIndex++);
            EXPECT_EQ(operation.candidateIndex, candidateIndex++);
            ++cost;
            break;
        case Op::Kind::deletion:
            EXPECT_EQ(operation.referenceIndex, referenceIndex++);
            ++cost;
            break;
        case Op::Kind::insertion:
            EXPECT_EQ(operation.candidateIndex, candidateIndex++);
            ++cost;
            break;
        }
    }
    // Both cursors at the end prove that the path uses up every word; the cost check then proves
    // that it is also a cheapest one.
    EXPECT_EQ(referenceIndex, reference.size());
    EXPECT_EQ(candidateIndex, candidate.size());
    EXPECT_EQ(cost, editDistance(reference, candidate));
}

// An empty reference would mean dividing by zero, so the rate is set to 1 if the candidate has
// words and to 0 if it has none. The rate is not capped at 1: one substitution and two insertions
// against a single word give 3.
TEST(TranscriptionQualityBenchmarkRatesTest, WordErrorRate) {
    EXPECT_DOUBLE_EQ(wordErrorRate(words("a b c"), words("a x c")), 1.0 / 3.0);
    EXPECT_EQ(wordErrorRate(words(""), words("a b")), 1.0);
    EXPECT_EQ(wordErrorRate(words(""), words("")), 0.0);
    EXPECT_EQ(wordErrorRate(words("a"), words("x y z")), 3.0);
}

// An empty optional means the comparison was too large, not that the texts differ.
TEST(TranscriptionQualityBenchmarkRatesTest, CharacterErrorRateWithItsWorkLimit) {
    EXPECT_EQ(exactCharacterErrorRate(QStringLiteral("a b"), QString()), 1.0);
    EXPECT_EQ(exactCharacterErrorRate(QString(), QString()), 0.0);
    EXPECT_EQ(exactCharacterErrorRate(QString(), QStringLiteral("x")), 1.0);
    EXPECT_DOUBLE_EQ(*exactCharacterErrorRate(QStringLiteral("abcd"), QStringLiteral("abxd")),
                     0.25);
    // One user-perceived character each, whatever the composition.
    EXPECT_EQ(exactCharacterErrorRate(QStringLiteral("\u00e9"), QStringLiteral("e\u0301")), 0.0);
    // The decomposed é counts as one character, so one of two differs. Counting the mark
    // separately would give 1/3.
    EXPECT_DOUBLE_EQ(*exactCharacterErrorRate(QStringLiteral("e\u0301a"), QStringLiteral("ea")),
                     0.5);

    // 3,000 times 2,000 is 6,000,000 steps and is refused; 2,500 times 2,000 is 5,000,000 and
    // still runs. The last case is refused although the other text is empty, so a product of zero
    // does not bypass the limit.
    const QString candidate(2'000, u'b');
    EXPECT_EQ(exactCharacterErrorRate(QString(3'000, u'a'), candidate), std::nullopt);
    EXPECT_EQ(exactCharacterErrorRate(QString(2'500, u'a'), candidate), 1.0);
    EXPECT_EQ(exactCharacterErrorRate(QString(5'000'001, u'a'), QString()), std::nullopt);
}

// Density is the share of n-grams that repeat an earlier one. "a b a b a b" has five pairs, two of
// them distinct, so 3 / 5. A size of 0, or one longer than the text, gives 0.
TEST(TranscriptionQualityBenchmarkDensityTest, RepeatedNGrams) {
    EXPECT_DOUBLE_EQ(repeatedNGramDensity(words("a b a b a b"), 2), 0.6);
    EXPECT_DOUBLE_EQ(repeatedNGramDensity(words("a a a a"), 1), 0.75);
    EXPECT_EQ(repeatedNGramDensity(words("a a a a"), 0), 0.0);
    EXPECT_EQ(repeatedNGramDensity(words("a a"), 3), 0.0);
    EXPECT_EQ(repeatedNGramDensity(words("a b c d"), 2), 0.0);
    EXPECT_EQ(repeatedNGramDensity({QStringLiteral("\u00e9"), QStringLiteral("e\u0301")}, 1), 0.5);
    // An n-gram as long as the text occurs once.
    EXPECT_EQ(repeatedNGramDensity(words("x x x"), 3), 0.0);
}

// The phrase is normalised inside the call, but the candidate must already be a list of normalised
// words. The phrase's words have to be whole and adjacent: "smi" is only part of a word, and
// "said" stands between smith and hello.
TEST(TranscriptionQualityBenchmarkPhraseTest, Containment) {
    const QStringList candidate = normalizedWords(QStringLiteral("Dr smith said hello, world"));
    EXPECT_TRUE(containsPhrase(QStringLiteral("Dr. Smith"), candidate));
    EXPECT_TRUE(containsPhrase(QStringLiteral("HELLO-world!"), candidate));
    EXPECT_FALSE(containsPhrase(QStringLiteral("smith hello"), candidate));
    EXPECT_FALSE(containsPhrase(QStringLiteral("..."), candidate));
    EXPECT_FALSE(containsPhrase(QStringLiteral("said hello world again"), candidate));
    EXPECT_FALSE(containsPhrase(QStringLiteral("smi"), candidate));
    EXPECT_FALSE(containsPhrase(QStringLiteral("x"), {}));
}

} // namespace
} // namespace velmora::TranscriptionQualityBenchmark
