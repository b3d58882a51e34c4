/*
 * Checks the string of each issue kind both ways, and that a string differing in case or holding
 * just a part matches no kind.
 */
#include "VelmoraCore/Engines/Quality/TranscriptionQualityIssueKind.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TranscriptionQualityIssueKindTests, RawValuesAreTheCaseNames) {
    const std::pair<TranscriptionQualityIssueKind, QString> cases[] = {
        {TranscriptionQualityIssueKind::repeatedLoop, "repeatedLoop"},
        {TranscriptionQualityIssueKind::incompleteCapture, "incompleteCapture"},
        {TranscriptionQualityIssueKind::emptyTranscript, "emptyTranscript"},
    };
    // A kind added to the full list without a row here fails this line, so the table has to grow
    // with it.
    ASSERT_EQ(std::size(cases), allTranscriptionQualityIssueKinds.size());
    for (const auto& [kind, rawValue] : cases) {
        EXPECT_EQ(toRawValue(kind), rawValue);
        EXPECT_EQ(transcriptionQualityIssueKindFromRawValue(rawValue), kind);
    }
    EXPECT_EQ(transcriptionQualityIssueKindFromRawValue("RepeatedLoop"), std::nullopt);
    EXPECT_EQ(transcriptionQualityIssueKindFromRawValue("loop"), std::nullopt);
}

} // namespace
} // namespace velmora
