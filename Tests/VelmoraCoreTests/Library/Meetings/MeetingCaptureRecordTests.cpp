/*
 * Tests a meeting record that keeps its lists as JSON bytes and its status and template id as
 * plain strings. Getters decode the stored form on demand, setters encode it again, and the tests
 * often write the stored fields directly to imitate old or damaged data. Data that can't be
 * decoded reads as an empty list or a fallback value and is logged, while the stored bytes stay as
 * they are. Search text is a separate stored field that list setters leave alone, so it has to be
 * rebuilt after changes.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

using dantrel::test::LogCapture;

// The captures listen on this category, so it must match the one the record logs to, or the counts
// of critical lines would stay at zero.
const QString logCategory = QStringLiteral("com.dantrel.MeetingCaptureRecord");
const QDateTime created(QDate(2024, 6, 3), QTime(14, 0), QTimeZone::utc());

// Each call makes a record with a new id, in the recording state and without a template.
MeetingCaptureRecord meeting(const QString& title = QStringLiteral("Weekly sync")) {
    return MeetingCaptureRecord::make(title, created, std::nullopt, std::nullopt,
                                      MeetingCaptureStatus::recording, std::nullopt,
                                      QStringLiteral("microphone+systemAudio"), std::nullopt);
}

MeetingParticipant participant(const char* name) {
    return MeetingParticipant::make(QUuid::createUuid(), QString::fromUtf8(name), std::nullopt,
                                    false);
}

MeetingActionItem actionItem(const char* text, const QUuid& meetingID) {
    return MeetingActionItem{QUuid::createUuid(),
                             QString::fromUtf8(text),
                             std::nullopt,
                             std::nullopt,
                             ActionItemStatus::open,
                             meetingID,
                             created};
}

// Counts only messages of critical level, so other output in the category does not disturb the
// expected numbers.
qsizetype criticalLines(const LogCapture& log) {
    qsizetype count = 0;
    for (const auto& [type, text] : log.messages()) {
        count += type == QtCriticalMsg ? 1 : 0;
    }
    return count;
}

TEST(MeetingCaptureRecordTest, NewRecordHasEmptyListsAndItsTitleAsSearchText) {
    const MeetingCaptureRecord record = meeting();
    // All seven list fields start as an empty JSON array, not as zero bytes.
    for (const QByteArray& storage :
         {record.assetsStorage, record.transcriptArtifactsStorage, record.summaryArtifactsStorage,
          record.transcriptRecordIDsStorage, record.participantsStorage, record.actionItemsStorage,
          record.topicsStorage}) {
        EXPECT_EQ(storage, QByteArray("[]"));
    }
    EXPECT_EQ(record.statusRawValue, QStringLiteral("recording"));
    EXPECT_EQ(record.templateIdString, std::nullopt);
    EXPECT_EQ(record.meetingTemplate(), std::nullopt);
    EXPECT_EQ(record.searchableText, QStringLiteral("Weekly sync"));
    EXPECT_TRUE(record.assets().isEmpty());
    EXPECT_NE(record.id, meeting().id);
}

TEST(MeetingCaptureRecordTest, StatusReadsDraftForAnyUnknownString) {
    MeetingCaptureRecord record = meeting();
    record.setStatus(MeetingCaptureStatus::transcribing);
    EXPECT_EQ(record.statusRawValue, QStringLiteral("transcribing"));
    EXPECT_EQ(record.status(), MeetingCaptureStatus::transcribing);
    // Matching is exact: "Ready" with a capital is as unknown as "done" or a null string. The
    // getter falls back to draft instead of failing, so a record with a strange status can still
    // be opened.
    for (const QString& stored : {QStringLiteral("Ready"), QString(), QStringLiteral("done")}) {
        record.statusRawValue = stored;
        EXPECT_EQ(record.status(), MeetingCaptureStatus::draft) << stored.toStdString();
    }
}

TEST(MeetingCaptureRecordTest, TemplateIdAndTemplateFollowTheStoredString) {
    MeetingCaptureRecord record = meeting();
    record.templateIdString = QStringLiteral("not a uuid");
    EXPECT_EQ(record.templateId(), std::nullopt);
    EXPECT_EQ(record.meetingTemplate(), std::nullopt);

    // A well-formed id that belongs to no built-in template: templateId returns it, but
    // meetingTemplate finds nothing.
    const QUuid unknown = QUuid::createUuid();
    record.setTemplateId(unknown);
    // The id is stored in upper case without braces, although QUuid writes lower case with braces
    // by default.
    EXPECT_EQ(record.templateIdString, unknown.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(record.templateId(), unknown);
    EXPECT_EQ(record.meetingTemplate(), std::nullopt);

    record.templateIdString = QStringLiteral("00000000-0000-0000-0000-000000000003");
    // Must hold before the name is read, since the next line dereferences the optional.
    ASSERT_TRUE(record.meetingTemplate());
    EXPECT_EQ(record.meetingTemplate()->name, QStringLiteral("Standup"));
}

// One stored blob together with the number of participants it should read as and the number of
// critical log lines that reading it should cause.
struct StoredListCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique among the cases.
    const char* name;
    QByteArray stored;
    qsizetype expectedCount;
    qsizetype expectedErrorLines;
};

class MeetingCaptureRecordStoredListTest : public testing::TestWithParam<StoredListCase> {};

TEST_P(MeetingCaptureRecordStoredListTest, ReadsHandWrittenParticipantBlob) {
    MeetingCaptureRecord record = meeting();
    record.participantsStorage = GetParam().stored;
    // Created just before the read, so that only messages from decoding the blob are counted.
    const LogCapture log(logCategory);
    EXPECT_EQ(record.participants().size(), GetParam().expectedCount);
    EXPECT_EQ(criticalLines(log), GetParam().expectedErrorLines);
    // Reading never rewrites the stored bytes.
    EXPECT_EQ(record.participantsStorage, GetParam().stored);
}

// Zero bytes count as an empty list and log nothing, while valid JSON of the wrong kind, such as
// {} or null, is an error. A list is read whole or not at all: with isUser missing from the second
// of three elements the result is 0 participants, not 2. Lower-case ids, another key order and an
// unknown extra key are accepted.
INSTANTIATE_TEST_SUITE_P(
    Blobs, MeetingCaptureRecordStoredListTest,
    testing::Values(
        StoredListCase{"ZeroBytes", QByteArray(""), 0, 0},
        StoredListCase{"EmptyArray", QByteArray("[]"), 0, 0},
        StoredListCase{"EmptyObject", QByteArray("{}"), 0, 1},
        StoredListCase{"JsonNull", QByteArray("null"), 0, 1},
        StoredListCase{"NotJson", QByteArray("\x01garbage"), 0, 1},
        StoredListCase{
            "OneElementWithoutIsUser",
            QByteArray(
                R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Ann","normalizedName":"ann","isUser":true},)"
                R"({"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Bob","normalizedName":"bob"},)"
                R"({"id":"8F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Cy","normalizedName":"cy","isUser":false}])"),
            0, 1},
        StoredListCase{
            "TwoGoodElements",
            QByteArray(
                R"([{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Ann","normalizedName":"ann","isUser":true},)"
                R"({"name":"Cy","id":"8F9619FF-8B86-D011-B42D-00C04FC964FF","normalizedName":"cy","isUser":false,"extra":1}])"),
            2, 0}),
    [](const testing::TestParamInfo<StoredListCase>& info) {
        return std::string(info.param.name);
    });

TEST(MeetingCaptureRecordTest, UndecodableListLogsTheListTypeOnEveryRead) {
    MeetingCaptureRecord record = meeting();
    record.topicsStorage = QByteArray("{}");
    const LogCapture log(logCategory);
    // Two reads give two log lines, so a failed decode is neither remembered nor reported just
    // once. A getter called in a loop over damaged data will log each time.
    record.topics();
    record.topics();
    ASSERT_EQ(criticalLines(log), 2);
    // The message names the list type, which tells a maintainer which of the record's lists is
    // damaged.
    EXPECT_TRUE(log.messages().first().second.startsWith(
        QStringLiteral("Meeting data decode failed for Array<MeetingTopic>: ")));
}

TEST(MeetingCaptureRecordTest, TranscriptWithOnlyTextReadsWithDefaults) {
    MeetingCaptureRecord record = meeting();
    // Transcripts are read more leniently than the other lists here: only the text is given, and
    // the missing role becomes unknown.
    record.transcriptArtifactsStorage = QByteArray(R"([{"text":"hello there"}])");
    const QList<MeetingTranscriptArtifact> artifacts = record.transcriptArtifacts();
    ASSERT_EQ(artifacts.size(), 1);
    EXPECT_EQ(artifacts.first().text, QStringLiteral("hello there"));
    EXPECT_EQ(artifacts.first().sourceRole, MeetingTranscriptSourceRole::unknown);
}

TEST(MeetingCaptureRecordTest, ListWriteStoresCompactJsonAndLeavesSearchTextAlone) {
    MeetingCaptureRecord record = meeting();
    const MeetingTopic topic = MeetingTopic::make(
        QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")),
        QStringLiteral("Budget"));
    record.setTopics({topic});
    // The topic title has no space in it, so any space in the bytes would come from JSON
    // formatting.
    EXPECT_FALSE(record.topicsStorage.contains(' '));
    EXPECT_TRUE(record.topicsStorage.contains("\"6F9619FF-8B86-D011-B42D-00C04FC964FF\""));
    EXPECT_EQ(record.topics(), QList<MeetingTopic>{topic});
    // The new topic "Budget" is not searchable yet; that takes a call to rebuildSearchableText.
    EXPECT_EQ(record.searchableText, QStringLiteral("Weekly sync"));

    const QList<QUuid> ids{QUuid::createUuid(), QUuid::createUuid()};
    record.setTranscriptRecordIDs(ids);
    EXPECT_EQ(record.transcriptRecordIDs(), ids);
}

TEST(MeetingCaptureRecordTest, UpdateAppendsToTheWholeStoredList) {
    MeetingCaptureRecord record = meeting();
    record.setActionItems({actionItem("first", record.id), actionItem("second", record.id)});
    // The callback gets the decoded list and changes it in place; the result is then stored as a
    // whole. True means that the change was made.
    EXPECT_TRUE(record.updateActionItems([&record](QList<MeetingActionItem>& items) {
        items.append(actionItem("third", record.id));
    }));
    QStringList texts;
    for (const MeetingActionItem& item : record.actionItems()) {
        texts.append(item.text);
    }
    EXPECT_EQ(texts, (QStringList{"first", "second", "third"}));
}

TEST(MeetingCaptureRecordTest, UpdateOfAnUndecodableListKeepsTheStoredData) {
    MeetingCaptureRecord record = meeting();
    // The status "Done" is not a known value, so the list can't be decoded, yet it holds text
    // worth keeping.
    const QByteArray unreadable(
        R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","text":"keep me","status":"Done"}])");
    record.actionItemsStorage = unreadable;
    const LogCapture log(logCategory);
    bool changeRan = false;
    // If the update treated an unreadable list as empty, it would store just "new" and lose "keep
    // me". It must return false without running the callback.
    EXPECT_FALSE(record.updateActionItems([&](QList<MeetingActionItem>& items) {
        changeRan = true;
        items.append(actionItem("new", record.id));
    }));
    EXPECT_FALSE(changeRan);
    EXPECT_EQ(record.actionItemsStorage, unreadable);
    // Asks for at least one line, as the exact number is not part of the rule.
    EXPECT_GE(criticalLines(log), 1);
}

TEST(MeetingCaptureRecordTest, ListWithNonFiniteNumberIsNotWritten) {
    MeetingCaptureRecord record = meeting();
    MeetingTranscriptArtifact artifact;
    artifact.id = QUuid::createUuid();
    artifact.text = QStringLiteral("kept");
    artifact.createdAt = created;
    record.setTranscriptArtifacts({artifact});
    // Taken after a good write, so there is real data that the failing write could destroy.
    const QByteArray before = record.transcriptArtifactsStorage;

    // JSON has no way to write NaN, so this artifact can't be encoded.
    artifact.segments = {MeetingTranscriptSegment{std::numeric_limits<double>::quiet_NaN(), 1.0,
                                                  QStringLiteral("x")}};
    const LogCapture log(logCategory);
    record.setTranscriptArtifacts({artifact});
    // The setter returns nothing; a caller notices the refused write only through the unchanged
    // bytes and the log.
    EXPECT_EQ(record.transcriptArtifactsStorage, before);
    EXPECT_EQ(record.transcriptArtifacts().size(), 1);
    EXPECT_EQ(criticalLines(log), 1);
}

TEST(MeetingCaptureRecordTest, RebuildJoinsEveryListInOrderWithSingleSpaces) {
    MeetingCaptureRecord record = meeting(QStringLiteral("Plan"));
    MeetingTranscriptArtifact first;
    first.text = QStringLiteral("Hello World");
    first.createdAt = created;
    MeetingTranscriptArtifact second = first;
    // An empty text still takes its place in the join, which gives the two spaces after "World" in
    // the expected string.
    second.text = QString();
    record.setTranscriptArtifacts({first, second});
    record.setSummaryArtifacts({MeetingSummaryArtifact{
        QUuid::createUuid(), QStringLiteral("Summary"), {}, {}, {}, {}, created}});
    record.setActionItems({actionItem("Send deck", record.id)});
    record.setParticipants({participant("Ann"), participant("Bob")});
    record.setTopics({MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Q3"))});
    // The asset's display name and the record ids set below must not turn up in the search text.
    record.setAssets({MeetingAsset{QUuid::createUuid(), MeetingAssetKind::microphone,
                                   QStringLiteral("/a.wav"), QStringLiteral("ignored"), created}});
    record.setTranscriptRecordIDs({QUuid::createUuid()});
    record.rebuildSearchableText();
    // The order is title, transcripts, summaries, action items, participants, topics. Parts keep
    // their own case and are not trimmed or folded here.
    EXPECT_EQ(record.searchableText,
              QStringLiteral("Plan Hello World  Summary Send deck Ann Bob Q3"));
}

TEST(MeetingCaptureRecordTest, RebuildOfEmptyMeetingIsEmptyAndUnreadableListsAddNothing) {
    MeetingCaptureRecord record = meeting(QString());
    record.rebuildSearchableText();
    EXPECT_EQ(record.searchableText, QString());
    record.title = QStringLiteral("T");
    // The unreadable topics add neither text nor a separator, so the result is "T" and not "T"
    // with a trailing space.
    record.topicsStorage = QByteArray("{}");
    record.rebuildSearchableText();
    EXPECT_EQ(record.searchableText, QStringLiteral("T"));
}

TEST(MeetingCaptureRecordTest, NeedsReviewOnlyWhenReadyWithNonBlankReason) {
    MeetingCaptureRecord record = meeting();
    record.setStatus(MeetingCaptureStatus::ready);
    // A reason made only of spaces counts as no reason.
    record.failureReason = QStringLiteral("   ");
    EXPECT_FALSE(record.needsReview());
    record.failureReason = QStringLiteral("Summary skipped");
    EXPECT_TRUE(record.needsReview());
    record.setStatus(MeetingCaptureStatus::failed);
    EXPECT_FALSE(record.needsReview());
    // The reason is still set, but "Ready" reads as draft, so the record does not ask for review.
    record.statusRawValue = QStringLiteral("Ready");
    EXPECT_FALSE(record.needsReview());
}

} // namespace
} // namespace velmora
