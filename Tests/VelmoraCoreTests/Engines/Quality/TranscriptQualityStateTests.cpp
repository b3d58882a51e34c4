/*
 * Checks the fixed strings of the transcript quality states in both directions, and that strings
 * close to them are turned down rather than matched.
 */
#include "VelmoraCore/Engines/Quality/TranscriptQualityState.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TranscriptQualityStateTests, RawValuesAreTheCaseNamesInOrder) {
    const QStringList expected = {
        "good",    "reviewRecommended", "lowConfidence", "likelyBroken", "incompleteCapture",
        "partial", "processingFailed"};
    // The loop below indexes both lists by one counter, so a difference in length has to end the
    // test here, before expected is read past its end.
    ASSERT_EQ(allTranscriptQualityStates.size(), static_cast<std::size_t>(expected.size()));
    for (std::size_t index = 0; index < allTranscriptQualityStates.size(); ++index) {
        const auto state = allTranscriptQualityStates[index];
        const QString& rawValue = expected[static_cast<qsizetype>(index)];
        EXPECT_EQ(toRawValue(state), rawValue);
        EXPECT_EQ(transcriptQualityStateFromRawValue(rawValue), state);
    }
}

TEST(TranscriptQualityStateTests, MatchingIsExactAndCaseSensitive) {
    for (const QString rawValue : {"Good", "likely_broken", "processingfailed", " good", ""}) {
        EXPECT_EQ(transcriptQualityStateFromRawValue(rawValue), std::nullopt)
            << rawValue.toStdString();
    }
}

} // namespace
} // namespace velmora
