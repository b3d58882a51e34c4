/*
 * Tests transcript artifacts and their segments: the label shown for a speaker, the JSON form and
 * the segment's identity string. A helper builds artifacts from the three fields that decide the
 * label, and the JSON tests reuse it and fill in the optional parts. Reading is lenient about
 * missing keys, with text as the exception, but a key that is present with a bad value still makes
 * it throw.
 */
#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace meetingTranscriptArtifactTests {

QJsonObject parsed(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Each call sets a new id, so two artifacts made with the same arguments are not equal.
MeetingTranscriptArtifact artifact(std::optional<QString> speakerLabel, QString sourceLabel,
                                   MeetingTranscriptSourceRole role) {
    MeetingTranscriptArtifact value;
    value.id = QUuid::createUuid();
    value.speakerLabel = std::move(speakerLabel);
    value.sourceLabel = std::move(sourceLabel);
    value.sourceRole = role;
    value.text = QStringLiteral("hello");
    value.createdAt = QDateTime(QDate(2024, 5, 2), QTime(10, 0), QTimeZone::utc());
    return value;
}

TEST(MeetingTranscriptArtifactTest, DisplayLabelPrefersSpeakerThenSourceThenRole) {
    const auto you = MeetingTranscriptSourceRole::you;
    const auto unknown = MeetingTranscriptSourceRole::unknown;
    // The label is the first candidate that is not blank after trimming. "  Host \n" wins as
    // "Host"; a speaker of spaces gives way to "Remote/System"; with both blank, the role supplies
    // "You", or "Speaker" when it is unknown.
    EXPECT_EQ(artifact(QStringLiteral("  Host \n"), QStringLiteral("Mic"), you).displayLabel(),
              QStringLiteral("Host"));
    EXPECT_EQ(artifact(QStringLiteral("   "), QStringLiteral("Remote/System"), you).displayLabel(),
              QStringLiteral("Remote/System"));
    EXPECT_EQ(artifact(std::nullopt, QStringLiteral(" "), you).displayLabel(),
              QStringLiteral("You"));
    EXPECT_EQ(artifact(QString(), QString(), unknown).displayLabel(), QStringLiteral("Speaker"));
}

TEST(MeetingTranscriptArtifactTest, WritesOptionalKeysOnlyWhenPresentAndReadsBackEqual) {
    MeetingTranscriptArtifact full =
        artifact(std::nullopt, QStringLiteral("Mic"), MeetingTranscriptSourceRole::you);
    const QJsonObject sparse = full.toJson();
    // These keys must be missing altogether when there is no value, while the two lists checked
    // below are written even when empty.
    for (const char* key : {"speakerLabel", "rawText", "language", "transcriptRecordID",
                            "importDiagnostics", "appliedReprocessProfile"}) {
        EXPECT_FALSE(sparse.contains(QLatin1String(key))) << key;
    }
    EXPECT_TRUE(sparse.value(QStringLiteral("segments")).isArray());
    EXPECT_TRUE(sparse.value(QStringLiteral("reprocessRecommendations")).isArray());
    EXPECT_EQ(MeetingTranscriptArtifact::fromJson(sparse), full);

    // Fills the optional parts to show that nested values survive the round trip as well; the
    // profile still has one absent field of its own.
    full.rawText = QStringLiteral("raw");
    full.language = QStringLiteral("de");
    full.transcriptRecordID = QUuid::createUuid();
    full.segments = {MeetingTranscriptSegment{0.0, 1.25, QStringLiteral("hi")}};
    full.importDiagnostics = TranscriptionImportAudioDiagnostics{
        12.5, 2,    48000.0, {TranscriptionImportAudioWarning::stereoSourceWillBeMixedToMono},
        {},   0.25, 0.0};
    full.appliedReprocessProfile =
        TranscriptionReprocessProfile{QStringLiteral("left"),
                                      QStringLiteral("Left channel"),
                                      std::nullopt,
                                      TranscriptionAudioChannelSelection::left,
                                      TranscriptionSegmentationPolicy::current,
                                      TranscriptionDecoderContextPolicy::backendDefault,
                                      TranscriptionReprocessBackendPolicy::localOnly};
    EXPECT_EQ(MeetingTranscriptArtifact::fromJson(full.toJson()), full);
}

TEST(MeetingTranscriptArtifactTest, OnlyTextIsRequiredAndDefaultsFillTheRest) {
    // Taken before reading, as a lower bound for the creation time that reading fills in.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const MeetingTranscriptArtifact first =
        MeetingTranscriptArtifact::fromJson(parsed(R"({"text":"hi"})"));
    const MeetingTranscriptArtifact second =
        MeetingTranscriptArtifact::fromJson(parsed(R"({"text":"hi"})"));
    EXPECT_EQ(first.text, QStringLiteral("hi"));
    EXPECT_EQ(first.sourceLabel, QString());
    EXPECT_EQ(first.sourceRole, MeetingTranscriptSourceRole::unknown);
    EXPECT_EQ(first.qualityReport, TranscriptionQualityReport::good());
    EXPECT_TRUE(first.segments.isEmpty());
    EXPECT_TRUE(first.reprocessRecommendations.isEmpty());
    // The missing time is replaced by the time of reading. One millisecond of slack allows for
    // rounding.
    EXPECT_GE(first.createdAt, before.addMSecs(-1));
    // The same JSON read twice gives unequal artifacts, because some defaults are made anew on
    // each read. Code that needs a stable value must store what it read instead of decoding the
    // sparse form again.
    EXPECT_NE(first, second);
}

TEST(MeetingTranscriptArtifactTest, MissingTextWrongRoleOrBadNestedValueFails) {
    // In turn: no text, a null text, an unknown role, a segment without an end time, an unknown
    // quality state, and a number as language. Defaults stand in for absent keys only, so the
    // wrong role does not turn into unknown.
    for (const char* json : {
             R"({"sourceLabel":"Mic"})",
             R"({"text":null})",
             R"({"text":"hi","sourceRole":"speaker"})",
             R"({"text":"hi","segments":[{"startTime":0,"text":"x"}]})",
             R"({"text":"hi","qualityReport":{"state":"excellent","issues":[]}})",
             R"({"text":"hi","language":5})",
         }) {
        EXPECT_THROW(MeetingTranscriptArtifact::fromJson(parsed(json)), MeetingDecodingError)
            << json;
    }
}

TEST(MeetingTranscriptSegmentTest, IdentityWritesShortestTimesWithPointZero) {
    // The form is start, end and text joined by hyphens. Whole numbers keep ".0", so 3.0 is
    // written as "3.0" and not "3".
    EXPECT_EQ((MeetingTranscriptSegment{1.5, 3.0, QStringLiteral("hello")}.id()),
              QStringLiteral("1.5-3.0-hello"));
    const MeetingTranscriptSegment a{0.0, 1.25, QStringLiteral("hi")};
    const MeetingTranscriptSegment b{0.0, 1.25, QStringLiteral("hi")};
    EXPECT_EQ(a.id(), QStringLiteral("0.0-1.25-hi"));
    // Identity comes from the content alone: two segments with the same times and text are equal
    // and share one id, so the id can't tell repeated segments apart.
    EXPECT_EQ(a, b);
    // Times use the fewest digits that read back as the same double: 0.1 stays "0.1", while 2/3
    // needs sixteen decimals. An empty text leaves the last hyphen in place.
    EXPECT_EQ((MeetingTranscriptSegment{0.1, 2.0 / 3.0, QString()}.id()),
              QStringLiteral("0.1-0.6666666666666666-"));
}

} // namespace meetingTranscriptArtifactTests
} // namespace
} // namespace velmora
