/*
 * Tests how names of meeting participants and topics are normalized and how strictly both types
 * are read from JSON. The normalized name is computed once in make and then stored; reading takes
 * the stored one as it is. The two types have different rules: participant names collapse inner
 * runs of spaces, topic titles only lose the outer ones.
 */
#include "VelmoraCore/Library/Meetings/MeetingParticipant.h"
#include "VelmoraCore/Library/Meetings/MeetingTopic.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Wraps the object in a QJsonValue; text that doesn't parse gives an empty object, which would
// fail as missing keys.
QJsonValue parsed(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// A raw name and the form it should be normalized to; the case name ends up in the test's name.
struct NormalizeCase {
    const char* name;
    QString input;
    QString expected;
};

class MeetingParticipantNormalizeTest : public testing::TestWithParam<NormalizeCase> {};

TEST_P(MeetingParticipantNormalizeTest, NormalizesName) {
    EXPECT_EQ(MeetingParticipant::normalize(GetParam().input), GetParam().expected);
}

// "  Ann   LEE " splits at the spaces, drops the empty pieces, is lower-cased and joined with
// single spaces to "ann lee". Tabs, no-break spaces and em spaces split as well, but a line break
// inside the name does not. A name of spaces alone gives an empty string, so callers can't count
// on a non-empty result.
INSTANTIATE_TEST_SUITE_P(
    Names, MeetingParticipantNormalizeTest,
    testing::Values(
        NormalizeCase{"RunsOfSpacesCollapse", QStringLiteral("  Ann   LEE "),
                      QStringLiteral("ann lee")},
        NormalizeCase{"TabSplitsLikeASpace", QStringLiteral("Ann\tLee"), QStringLiteral("ann lee")},
        NormalizeCase{"NoBreakSpaceSplits", QStringLiteral("Ann\u00A0\u2003Lee"),
                      QStringLiteral("ann lee")},
        NormalizeCase{"SpacesOnlyGiveEmpty", QStringLiteral("    "), QString()},
        NormalizeCase{"InnerLineBreakStays", QStringLiteral("Ann\nLee"),
                      QStringLiteral("ann\nlee")},
        NormalizeCase{"PunctuationStays", QStringLiteral("Dr. Ann-Marie"),
                      QStringLiteral("dr. ann-marie")},
        NormalizeCase{"FullLowerCasing", QStringLiteral("ÉMILE ÇA"), QStringLiteral("émile ça")}),
    [](const testing::TestParamInfo<NormalizeCase>& info) { return std::string(info.param.name); });

TEST(MeetingParticipantTest, MakeComputesNormalizedNameAndJsonRoundTrips) {
    const MeetingParticipant participant = MeetingParticipant::make(
        QUuid::createUuid(), QStringLiteral(" Bob  Stone "), QStringLiteral("PM"), true);
    EXPECT_EQ(participant.normalizedName, QStringLiteral("bob stone"));
    EXPECT_EQ(MeetingParticipant::fromJson(participant.toJson()), participant);
    // The id is written in upper case without braces; the test below shows that lower case is read
    // too.
    EXPECT_EQ(participant.toJson().value(QStringLiteral("id")).toString(),
              participant.id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(MeetingParticipantTest, ReadingIsStrictAndKeepsStoredNormalizedName) {
    const MeetingParticipant read = MeetingParticipant::fromJson(parsed(
        R"({"id":"0b6a1e9c-1111-4a2b-9c3d-123456789abc","name":"Ann","normalizedName":"stored",)"
        R"("role":null,"isUser":false})"));
    // Computing the name anew would give "ann". Keeping "stored" means that a later change of the
    // rules does not alter participants already saved.
    EXPECT_EQ(read.normalizedName, QStringLiteral("stored"));
    EXPECT_EQ(read.role, std::nullopt);
    // A null role reads as absent, and the key is then left out when writing, so the JSON need not
    // come back key for key.
    EXPECT_FALSE(read.toJson().contains(QStringLiteral("role")));

    // In turn: no normalizedName, no isUser, an id that is no UUID, and a number as name. Neither
    // missing field is filled in, even though normalizedName could be computed from the name.
    for (
        const char* json : {
            R"({"id":"0b6a1e9c-1111-4a2b-9c3d-123456789abc","name":"Ann","isUser":false})",
            R"({"id":"0b6a1e9c-1111-4a2b-9c3d-123456789abc","name":"Ann","normalizedName":"ann"})",
            R"({"id":"not-a-uuid","name":"Ann","normalizedName":"ann","isUser":false})",
            R"({"id":"0b6a1e9c-1111-4a2b-9c3d-123456789abc","name":7,"normalizedName":"ann","isUser":false})",
        }) {
        EXPECT_THROW(MeetingParticipant::fromJson(parsed(json)), MeetingDecodingError) << json;
    }
}

// Equality and hashing must take the id into account, or two people with the same name would merge
// into one set member.
TEST(MeetingParticipantTest, SameNameDifferentIdsAreDifferentSetMembers) {
    const QSet<MeetingParticipant> participants{
        MeetingParticipant::make(QUuid::createUuid(), QStringLiteral("Ann"), std::nullopt, false),
        MeetingParticipant::make(QUuid::createUuid(), QStringLiteral("Ann"), std::nullopt, false)};
    EXPECT_EQ(participants.size(), 2);
}

TEST(MeetingTopicTest, NormalizationTrimsAndLowerCasesButKeepsInnerSpaces) {
    EXPECT_EQ(
        MeetingTopic::make(QUuid::createUuid(), QStringLiteral("  Roadmap Q3\n")).normalizedName,
        QStringLiteral("roadmap q3"));
    // The two inner spaces stay, whereas a participant's name would be reduced to one.
    EXPECT_EQ(MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Roadmap  Q3")).normalizedName,
              QStringLiteral("roadmap  q3"));
}

TEST(MeetingTopicTest, JsonNeedsEveryKey) {
    const MeetingTopic topic = MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Budget"));
    EXPECT_EQ(MeetingTopic::fromJson(topic.toJson()), topic);
    // Starts from JSON that was just read back correctly, so the missing key is the only possible
    // cause of the error.
    QJsonObject withoutNormalizedName = topic.toJson();
    withoutNormalizedName.remove(QStringLiteral("normalizedName"));
    EXPECT_THROW(MeetingTopic::fromJson(withoutNormalizedName), MeetingDecodingError);
}

} // namespace
} // namespace velmora
