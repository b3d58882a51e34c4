/*
 * Checks how a record's text is divided into subtitle cues by the words of its timed segments.
 * Each case gives a text, segments built by segments() and the expected cues, or no value where
 * the text cannot be divided. PrintTo() stands in the namespace of SubtitleCue itself because
 * GoogleTest finds it through argument-dependent lookup.
 */
#include "VelmoraCore/Library/Exports/TranscriptSegmentCues.h"

#include <gtest/gtest.h>

#include <ostream>

namespace velmora {

// Cues as their times and text in failure messages.
static void PrintTo(const SubtitleCue& cue, std::ostream* out) {
    *out << cue.start << "-" << cue.end << " \"" << cue.text.toStdString() << "\"";
}

namespace {

// Lays the texts end to end in spans of two seconds, so the third runs from 4.0 to 6.0 and
// expected times can be read off the position.
QList<TranscriptionSegment> segments(std::initializer_list<const char*> texts) {
    QList<TranscriptionSegment> timed;
    double start = 0.0;
    for (const char* text : texts) {
        timed.append({.start = start, .end = start + 2.0, .text = QString::fromUtf8(text)});
        start += 2.0;
    }
    return timed;
}

TEST(TranscriptSegmentCuesTest, TheRecordsTextIsCutWhereEachSegmentsWordsBegin) {
    // Spacing and punctuation need not agree: "7. 15" in a segment still meets "7.15" in the text.
    // "Node.js" begins in the first segment and ends in the second, so its cue covers both, 0.0 to
    // 4.0. The notes between music and words get no cue, which leaves a gap from 2.0 to 4.0. Four
    // words against two segment words give no value.
    const struct {
        const char* name;
        QString text;
        QList<TranscriptionSegment> segments;
        std::optional<QList<SubtitleCue>> expected;
    } cases[] = {
        {"cleaned text over the engine's words", "Hello there. The 7.15 from platform 4 is late.",
         segments({" hello there", " the 7. 15 from platform", " 4 is late"}),
         QList<SubtitleCue>{{0.0, 2.0, "Hello there."},
                            {2.0, 4.0, "The 7.15 from platform"},
                            {4.0, 6.0, "4 is late."}}},
        {"a piece whose words run into the next segment takes its time",
         "We use Node.js daily. Yes.", segments({" We use Node.", "js daily.", " Yes."}),
         QList<SubtitleCue>{{0.0, 4.0, "We use Node.js daily."}, {4.0, 6.0, "Yes."}}},
        {"marks without words go with the word after them, the last ones with the last",
         "\u2014 Hello \u2014 there, friend! :)", segments({" Hello", " there, friend!"}),
         QList<SubtitleCue>{{0.0, 2.0, "\u2014 Hello"}, {2.0, 4.0, "\u2014 there, friend! :)"}}},
        {"a segment without words gets no cue", "Music then words.",
         segments({" Music", " \u266a\u266a", " then words."}),
         QList<SubtitleCue>{{0.0, 2.0, "Music"}, {4.0, 6.0, "then words."}}},
        {"bullets keep their dashes and lines", "- First point.\n- Second point.",
         segments({" First point.", " Second point."}),
         QList<SubtitleCue>{{0.0, 2.0, "- First point."}, {2.0, 4.0, "- Second point."}}},
        {"an edit that changed the number of words", "Hello there, dear friend.",
         segments({" Hello", " there."}), std::nullopt},
        {"no segments", "Hello there.", {}, std::nullopt},
        {"a text without words", "...", segments({" ..."}), std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TranscriptSegmentCues::cues(testCase.text, testCase.segments), testCase.expected)
            << testCase.name;
    }
}

} // namespace
} // namespace velmora
