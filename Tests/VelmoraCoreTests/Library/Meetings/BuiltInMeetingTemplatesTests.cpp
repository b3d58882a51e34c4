/*
 * Pins the built-in meeting templates: their number, order, ids, names, prompt hints and
 * extraction focus. The tests read the shared list, look templates up by id and pass some through
 * JSON and back. Ids and raw strings are compared literally, so a renamed or reordered template
 * shows up here.
 */
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(BuiltInMeetingTemplatesTest, SevenTemplatesInOrderWithFixedIds) {
    const QList<MeetingTemplate>& all = BuiltInMeetingTemplates::all();
    // Stops the test on a wrong count, since the loop and the name list below both rely on it.
    ASSERT_EQ(all.size(), 7);
    QStringList names;
    for (qsizetype index = 0; index < all.size(); ++index) {
        names.append(all[index].name);
        // The id follows from the position: index 0 ends in 1 and index 6 ends in 7. The pattern
        // leaves room for one digit, so it works for at most nine templates.
        EXPECT_EQ(all[index].id,
                  QUuid::fromString(
                      QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(index + 1)));
        EXPECT_TRUE(all[index].isBuiltIn);
    }
    EXPECT_EQ(names, (QStringList{"General", "1:1", "Standup", "All-Hands", "Interview",
                                  "Client Call", "Brainstorm"}));
}

TEST(BuiltInMeetingTemplatesTest, LookupFindsOnlyBuiltInIds) {
    EXPECT_EQ(BuiltInMeetingTemplates::templateFor(
                  QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000004")))
                  ->name,
              QStringLiteral("All-Hands"));
    // The ids run from 1 to 7, so 8 is the first one past the end.
    EXPECT_EQ(BuiltInMeetingTemplates::templateFor(
                  QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000008"))),
              std::nullopt);
    EXPECT_EQ(BuiltInMeetingTemplates::templateFor(QUuid::createUuid()), std::nullopt);
}

TEST(BuiltInMeetingTemplatesTest, GeneralHasNoHintsAndEveryFocus) {
    const MeetingTemplate& general = BuiltInMeetingTemplates::general();
    EXPECT_EQ(general.summaryPromptHints, std::nullopt);
    // An absent hint is left out of the JSON rather than written as null.
    EXPECT_FALSE(general.toJson().contains(QStringLiteral("summaryPromptHints")));
    EXPECT_EQ(general.extractionFocus,
              QList<MeetingExtractionFocus>(allMeetingExtractionFocuses.begin(),
                                            allMeetingExtractionFocuses.end()));
    EXPECT_EQ(MeetingTemplate::fromJson(general.toJson()), general);
}

TEST(BuiltInMeetingTemplatesTest, StandupHintKeepsItsEmDash) {
    const QString hints = *BuiltInMeetingTemplates::standup().summaryPromptHints;
    EXPECT_TRUE(hints.contains(QStringLiteral("brief \u2014 bullets")));
    // The em dash is one UTF-16 unit but three UTF-8 bytes, which accounts for the whole
    // difference between 140 and 142. A dash replaced by a hyphen or garbled by a wrong source
    // encoding would change these sizes.
    EXPECT_EQ(hints.size(), 140);
    EXPECT_EQ(hints.toUtf8().size(), 142);
}

TEST(BuiltInMeetingTemplatesTest, FocusRawValuesAreExact) {
    EXPECT_EQ(meetingExtractionFocusFromRawValue(QStringLiteral("actionItems")),
              MeetingExtractionFocus::actionItems);
    EXPECT_EQ(meetingExtractionFocusFromRawValue(QStringLiteral("action_items")), std::nullopt);
    EXPECT_EQ(meetingExtractionFocusFromRawValue(QStringLiteral("ActionItems")), std::nullopt);
    QJsonObject json = BuiltInMeetingTemplates::brainstorm().toJson();
    // The rest of the object stays valid, so the unknown focus name alone must cause the error; it
    // is not dropped from the list.
    json.insert(QStringLiteral("extractionFocus"), QJsonArray{QStringLiteral("ideaz")});
    EXPECT_THROW(MeetingTemplate::fromJson(json), MeetingDecodingError);
}

} // namespace
} // namespace velmora
