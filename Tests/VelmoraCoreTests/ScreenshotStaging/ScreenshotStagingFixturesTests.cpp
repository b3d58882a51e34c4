/*
 * Pins the sample transcripts and the sample meeting that the staging fixtures return. The
 * transcripts are compared row by row with a table written out here, while the meeting is checked
 * for its totals and for names, speakers and texts that agree with one another.
 */
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingFixtures.h"

#include <QSet>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One expected row, matched to a transcript by position, so the table's order is part of the
// check.
struct TranscriptShape {
    double durationSeconds;
    const char* backend;
    std::optional<QString> modelName;
    double createdAtOffset;
};

TEST(ScreenshotStagingFixturesTests, EightTranscriptsNewestFirst) {
    // Offsets are negative and fall from row to row, from -7200 down to -1065600, which is what
    // puts the newest first.
    const TranscriptShape shapes[] = {
        {35, "Parakeet (Core ML)", std::nullopt, -7200},
        {20, "Local (whisper.cpp)", "Small (English)", -18000},
        {25, "Apple Speech", std::nullopt, -118800},
        {15, "Local (whisper.cpp)", "Small (English)", -187200},
        {40, "Parakeet (Core ML)", std::nullopt, -370800},
        {10, "Apple Speech", std::nullopt, -529200},
        {18, "Local (whisper.cpp)", "Small (English)", -795600},
        {30, "Parakeet (Core ML)", std::nullopt, -1065600},
    };
    const QList<ScreenshotStagingTranscriptFixture> transcripts =
        ScreenshotStagingFixtures::transcripts();
    // Must stop the test on a mismatch, since the loop uses the transcripts' count to index the
    // table.
    ASSERT_EQ(transcripts.size(), std::ssize(shapes));
    for (qsizetype index = 0; index < transcripts.size(); ++index) {
        SCOPED_TRACE(index + 1);
        const ScreenshotStagingTranscriptFixture& transcript = transcripts[index];
        EXPECT_EQ(transcript.durationSeconds, shapes[index].durationSeconds);
        EXPECT_EQ(transcript.backend, shapes[index].backend);
        // Matching the table is not enough: the label must also be one that the backend parser
        // accepts, or a spelling wrong in both places would pass.
        EXPECT_TRUE(transcriptionBackendFromRawValue(transcript.backend).has_value());
        EXPECT_EQ(transcript.modelName, shapes[index].modelName);
        EXPECT_EQ(transcript.createdAtOffset, shapes[index].createdAtOffset);
        EXPECT_EQ(transcript.language, "en");
        EXPECT_FALSE(transcript.text.trimmed().isEmpty());
        // Only the eighth transcript, index 7, is AI-enhanced; the raw text and the mode name must
        // be present there and absent from the other seven.
        const bool isLast = index == transcripts.size() - 1;
        EXPECT_EQ(transcript.isAIEnhanced, isLast);
        EXPECT_EQ(transcript.rawText.has_value(), isLast);
        EXPECT_EQ(transcript.modeName, isLast ? std::optional<QString>("Clean up") : std::nullopt);
    }
    const ScreenshotStagingTranscriptFixture& cleanup = transcripts.last();
    EXPECT_TRUE(cleanup.text.contains("Tuesday"));
    EXPECT_TRUE(cleanup.rawText->contains("um"));
    EXPECT_TRUE(cleanup.rawText->contains("uh"));
}

TEST(ScreenshotStagingFixturesTests, TheMeetingHoldsTogether) {
    const ScreenshotStagingMeetingFixture meeting = ScreenshotStagingFixtures::meeting();
    EXPECT_EQ(meeting.durationSeconds, 1920);
    EXPECT_EQ(meeting.createdAtOffset, -108000);
    EXPECT_EQ(meeting.participantNames.size(), 3);
    EXPECT_EQ(meeting.topics.size(), 3);
    EXPECT_EQ(meeting.decisions.size(), 4);
    EXPECT_TRUE(meeting.summaryText.contains("Tuesday"));

    ASSERT_EQ(meeting.actionItems.size(), 4);
    for (qsizetype index = 0; index < 4; ++index) {
        const ScreenshotStagingMeetingActionItemFixture& item = meeting.actionItems[index];
        // Stops the test when the name is absent, because the next line dereferences it.
        ASSERT_TRUE(item.assigneeName.has_value());
        EXPECT_TRUE(meeting.participantNames.contains(*item.assigneeName));
        // Items 0 to 2 carry a deadline and item 3 has none, so both forms are present.
        EXPECT_EQ(item.deadline.has_value(), index < 3);
    }

    ASSERT_EQ(meeting.transcriptTurns.size(), 8);
    for (qsizetype index = 0; index < meeting.transcriptTurns.size(); ++index) {
        const ScreenshotStagingMeetingTranscriptTurnFixture& turn = meeting.transcriptTurns[index];
        SCOPED_TRACE(index);
        EXPECT_TRUE(meeting.participantNames.contains(turn.speakerName));
        // The first turn has no predecessor; from the second on, the speaker must change at each
        // turn.
        if (index > 0) {
            EXPECT_NE(turn.speakerName, meeting.transcriptTurns[index - 1].speakerName);
        }
        ASSERT_TRUE(turn.rawText.has_value());
        // Raw text equals its own lower-case form, so a single capital fails while digits and
        // punctuation pass.
        EXPECT_EQ(*turn.rawText, turn.rawText->toLower());
        EXPECT_TRUE(turn.text.endsWith(u'.') || turn.text.endsWith(u'?'));
    }
}

} // namespace
} // namespace velmora
