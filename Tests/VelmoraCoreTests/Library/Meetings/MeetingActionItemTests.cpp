/*
 * Checks how action items, assets and summaries are written to JSON and read back. Each test
 * builds a value, looks at the keys it writes and compares the value read back with the first one.
 * Keys are then set to null, removed or given bad values to show which of them may be absent and
 * which make reading throw MeetingDecodingError.
 */
#include "VelmoraCore/Library/Meetings/MeetingActionItem.h"
#include "VelmoraCore/Library/Meetings/MeetingAsset.h"
#include "VelmoraCore/Library/Meetings/MeetingSummaryArtifact.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Text that is not a JSON object gives an empty object here, so a typo in a test's JSON would look
// like missing keys.
QJsonObject parsed(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// The 250 milliseconds show that fractions of a second survive; .25 is exact in binary, so the
// time compares equal after the round trip.
const QDateTime createdAt(QDate(2024, 3, 1), QTime(9, 30, 0, 250), QTimeZone::utc());

TEST(MeetingActionItemTest, AbsentAssigneeAndDeadlineAreLeftOutAndNullReadsAbsent) {
    const MeetingActionItem item{
        QUuid::createUuid(),       QStringLiteral("Send notes"), std::nullopt, std::nullopt,
        ActionItemStatus::carried, QUuid::createUuid(),          createdAt};
    const QJsonObject json = item.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("assigneeName")));
    EXPECT_FALSE(json.contains(QStringLiteral("deadline")));
    EXPECT_EQ(json.value(QStringLiteral("status")).toString(), QStringLiteral("carried"));
    // 2024-03-01 09:30:00.250 UTC in seconds since 2001-01-01.
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("createdAt")).toDouble(), 730978200.25);
    EXPECT_EQ(MeetingActionItem::fromJson(json), item);

    // Starts from JSON that reads correctly, so the two nulls are the only change. They must give
    // the same item as leaving the keys out.
    QJsonObject withNulls = json;
    withNulls.insert(QStringLiteral("assigneeName"), QJsonValue::Null);
    withNulls.insert(QStringLiteral("deadline"), QJsonValue::Null);
    EXPECT_EQ(MeetingActionItem::fromJson(withNulls), item);
}

TEST(MeetingActionItemTest, UnknownOrMiscasedStatusFails) {
    // A wrong word, a wrong case and an empty string must each fail; none of them falls back to a
    // default status.
    for (const char* status : {"done", "Open", ""}) {
        // Apart from the status the object is complete, with valid ids and a numeric date, so that
        // a failure can be put down to the status.
        const QJsonObject json = parsed(
            QByteArray(R"({"id":"0B6A1E9C-1111-4A2B-9C3D-123456789ABC","text":"x","status":")") +
            status +
            R"(","sourceMeetingID":"0B6A1E9C-1111-4A2B-9C3D-123456789ABC","createdAt":0})");
        EXPECT_THROW(MeetingActionItem::fromJson(json), MeetingDecodingError) << status;
    }
}

TEST(MeetingAssetTest, DisplayNameIsTheOnlyOptionalKey) {
    const MeetingAsset asset{QUuid::createUuid(), MeetingAssetKind::systemAudio,
                             QStringLiteral("/tmp/a.wav"), std::nullopt, createdAt};
    QJsonObject json = asset.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("displayName")));
    EXPECT_EQ(MeetingAsset::fromJson(json), asset);
    // The object has just been read successfully, so the error comes from the missing identifier
    // alone.
    json.remove(QStringLiteral("identifier"));
    EXPECT_THROW(MeetingAsset::fromJson(json), MeetingDecodingError);
}

TEST(MeetingSummaryArtifactTest, EmptyListsReadBackButMissingListFails) {
    const MeetingSummaryArtifact summary{QUuid::createUuid(),
                                         QStringLiteral("Summary"),
                                         {QStringLiteral("Ship it")},
                                         {},
                                         {},
                                         {QStringLiteral("When?")},
                                         createdAt};
    QJsonObject json = summary.toJson();
    // An empty list is still written as an array, because reading needs the key: without it "no
    // risks" could not be told from damaged data.
    EXPECT_EQ(json.value(QStringLiteral("risks")).toArray().size(), 0);
    EXPECT_EQ(MeetingSummaryArtifact::fromJson(json), summary);
    json.remove(QStringLiteral("risks"));
    EXPECT_THROW(MeetingSummaryArtifact::fromJson(json), MeetingDecodingError);
}

} // namespace
} // namespace velmora
