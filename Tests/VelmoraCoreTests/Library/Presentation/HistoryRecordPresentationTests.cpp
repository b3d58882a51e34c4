/*
 * Runs tables of inputs through the functions that choose a history record's preview and badges.
 * Retry needs two things together, the processingFailed state and a present audio identifier, and
 * that one answer also decides the failure badge. The preview prefers the trimmed text and falls
 * back to a fixed message when nothing is left of it.
 */
#include "VelmoraCore/Library/Presentation/HistoryRecordPresentation.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace HistoryRecordPresentation;
using enum TranscriptQualityState;

// The retryable flag serves two checks, the retry answer and the "Retryable" badge, so the two
// cannot drift apart unnoticed.
struct RecordCase {
    const char* name;
    RecordFields record;
    bool retryable;
    QString preview;
};

TEST(HistoryRecordPresentationTests, FailedRecordsWithKeptAudioCanBeRetried) {
    // An identifier of "" still counts as kept audio, while std::nullopt does not. Trimming takes
    // both ends, including the wide space U+2003, but keeps inner line breaks: "  Partial
    // words\nand more \n" becomes "Partial words\nand more".
    const RecordCase cases[] = {
        {"blank failure without audio",
         {"  \n ", processingFailed, std::nullopt},
         false,
         "Empty transcription"},
        {"blank failure with audio",
         {"", processingFailed, "1F2E.wav"},
         true,
         "Transcription failed. Audio was saved for retry."},
        {"empty audio identifier still counts",
         {"", processingFailed, ""},
         true,
         "Transcription failed. Audio was saved for retry."},
        {"failure with text",
         {"  Partial words\nand more \n", processingFailed, "1F2E.wav"},
         true,
         "Partial words\nand more"},
        {"other state with audio", {"", partial, "1F2E.wav"}, false, "Empty transcription"},
        {"no state", {" Hello ", std::nullopt, "1F2E.wav"}, false, "Hello"},
        {"good", {"\tHello there.\u2003", good, std::nullopt}, false, "Hello there."},
    };
    for (const RecordCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isRetryableFailure(testCase.record), testCase.retryable);
        EXPECT_EQ(previewText(testCase.record), testCase.preview);
        EXPECT_EQ(failureBadgeText(testCase.record),
                  testCase.retryable ? std::optional<QString>("Retryable") : std::nullopt);
    }
}

TEST(HistoryRecordPresentationTests, OnlyDoubtfulTranscriptsGetAQualityBadge) {
    const std::pair<TranscriptQualityState, std::optional<Badge>> cases[] = {
        {good, std::nullopt},
        {reviewRecommended, Badge{"Review suggested", "eye"}},
        {lowConfidence, Badge{"Low confidence", "questionmark.circle"}},
        {likelyBroken, Badge{"Check transcript", "exclamationmark.triangle"}},
        {incompleteCapture, std::nullopt},
        {partial, std::nullopt},
        {processingFailed, std::nullopt},
    };
    for (const auto& [state, badge] : cases) {
        // The raw state name is printed on failure, as the loop has no other label.
        EXPECT_EQ(qualityBadge(state), badge) << toRawValue(state).toStdString();
    }
}

TEST(HistoryRecordPresentationTests, TheModeBadgeIsTheTrimmedModeName) {
    // Both values of the flag must give the same badge, and a blank name gives none.
    for (const bool enhanced : {false, true}) {
        EXPECT_EQ(modeBadgeText(" Email \n", enhanced), "Email");
        EXPECT_EQ(modeBadgeText("   ", enhanced), std::nullopt);
        EXPECT_EQ(modeBadgeText(std::nullopt, enhanced), std::nullopt);
    }
}

} // namespace
} // namespace velmora
