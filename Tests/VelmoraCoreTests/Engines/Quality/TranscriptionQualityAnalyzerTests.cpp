/*
 * Runs the analyzer on raw and processed text and compares the whole report. Blank processed text
 * is judged first and ends the analysis; otherwise loops are looked for in the raw text. The
 * expected loop text tells which search found it: a repeated sentence is quoted as first written,
 * a repeated phrase as lower-case words without punctuation. Texts with and without loops are set
 * on either side of the same limits.
 */
#include "VelmoraCore/Engines/Quality/TranscriptionQualityAnalyzer.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace transcriptionQualityAnalyzerTests {

QString repeated(const QString& phrase, int times) {
    return QStringList(times, phrase).join(' ');
}

// "thank you so much" five times, each followed by fillerCount distinct words.
QString anchorText(int fillerCount) {
    QStringList words;
    // Counts on across occurrences, so no filler word repeats and "thank you so much" is the one
    // phrase that returns. With 6 fillers its starts lie 10 words apart and it is found; with 7
    // they lie 11 apart and it is not.
    int filler = 0;
    for (int occurrence = 0; occurrence < 5; ++occurrence) {
        words.append("thank you so much");
        for (int index = 0; index < fillerCount; ++index) {
            words.append(QStringLiteral("filler%1").arg(++filler));
        }
    }
    return words.join(' ');
}

// Language and duration are the same for each caller, so a difference between reports comes from
// the two texts.
TranscriptionQualityReport analyze(const QString& raw, const QString& processed) {
    return TranscriptionQualityAnalyzer::analyze(raw, processed, QStringLiteral("en"), 12.5);
}

TranscriptionQualityReport loopReport(const QString& loopText) {
    return {TranscriptQualityState::likelyBroken,
            {{TranscriptionQualityIssueKind::repeatedLoop,
              "Repeated transcript loop detected: " + loopText}}};
}

TEST(TranscriptionQualityAnalyzerTests, BlankProcessedTextFailsBeforeAnyLoopSearch) {
    const auto report = analyze(repeated("okay then", 8), " \n\t ");
    EXPECT_EQ(report, (TranscriptionQualityReport{
                          TranscriptQualityState::processingFailed,
                          {{TranscriptionQualityIssueKind::emptyTranscript,
                            "The transcription backend returned no usable speech."}}}));
}

TEST(TranscriptionQualityAnalyzerTests, FindsLoopsInTheRawText) {
    const QString noon = "We will meet tomorrow at noon.";
    // "Stop it now." has too few words for the sentence search, so its four copies are found as a
    // three-word phrase; three copies of it are judged good in the next test.
    const struct {
        const char* name;
        QString raw;
        QString loopText;
    } cases[] = {
        {"the same sentence three times", repeated(noon, 3), noon},
        {"a run after a short sentence is reported trimmed", "Okay.\n" + repeated(noon, 3), noon},
        {"sentences differing in case and punctuation; the first as written",
         " " + noon + " we will MEET tomorrow, at noon! We will meet tomorrow at noon?", noon},
        {"a three-word sentence is left to the phrase search", repeated("Stop it now.", 4),
         "stop it now"},
        {"eight words, two-word phrase four times", "Okay then okay then okay then okay then",
         "okay then"},
        {"the phrase search ignores common words", repeated("of the", 4), "of the"},
        {"a phrase returning with other words in between", anchorText(6), "thank you so much"},
        {"apostrophes split words", repeated("don't stop", 4), "don t stop"},
    };
    for (const auto& testCase : cases) {
        // The processed text has no loop, so a loop reported here must come from the raw text.
        EXPECT_EQ(analyze(testCase.raw, "cleaned text"), loopReport(testCase.loopText))
            << testCase.name;
    }
}

TEST(TranscriptionQualityAnalyzerTests, JudgesTextsWithoutLoopsGood) {
    const QString noon = "We will meet tomorrow at noon.";
    // The shifted text is cut from its first word into "so okay", "then okay", "then okay", "then
    // okay" and a spare "then": three equal blocks where four are needed. Seven words is one short
    // of the eight that gave a loop in the test above.
    const struct {
        const char* name;
        QString raw;
    } cases[] = {
        {"empty raw text with non-empty processed text", ""},
        {"a sentence twice in a row", repeated(noon, 2)},
        {"a sentence three times with another in between",
         noon + " " + noon + " Something else entirely here. " + noon},
        {"seven words", "okay then okay then okay then okay"},
        {"blocks counted from the first word miss a shifted repeat",
         "so okay then okay then okay then okay then"},
        {"a three-word sentence three times", repeated("Stop it now.", 3)},
        {"a returning phrase too far apart", anchorText(7)},
        {"a returning phrase of common words only",
         "it is the apple it is the pear it is the plum it is the fig it is the kiwi"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(analyze(testCase.raw, "cleaned text"), TranscriptionQualityReport::good())
            << testCase.name;
    }
}

TEST(TranscriptionQualityAnalyzerTests, IncompleteCaptureCarriesTheMessage) {
    EXPECT_EQ(TranscriptionQualityAnalyzer::incompleteCapture("Recording stopped early."),
              (TranscriptionQualityReport{TranscriptQualityState::incompleteCapture,
                                          {{TranscriptionQualityIssueKind::incompleteCapture,
                                            "Recording stopped early."}}}));
}

} // namespace transcriptionQualityAnalyzerTests
} // namespace
} // namespace velmora
