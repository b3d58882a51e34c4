/*
 * Checks what TranscriptionRecord::make derives from its arguments and how the schema describes
 * the stored models. Word and character counts come from the final text, never from the raw text.
 * The quality state is kept as an optional raw string and turned into the enum on reading, with
 * good as the fallback. The schema test pins the model order and attribute counts.
 */
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Library/Records/VelmoraSchemaV1.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Fixes the arguments that the tests do not vary; state defaults to good, so a test of the
// fallback has to pass another state.
TranscriptionRecord recordWithText(const QString& text,
                                   std::optional<QString> rawText = std::nullopt,
                                   TranscriptQualityState state = TranscriptQualityState::good) {
    return TranscriptionRecord::make(text, std::move(rawText), QStringLiteral("en"), 2.5,
                                     QStringLiteral("Local (whisper.cpp)"), std::nullopt,
                                     std::nullopt, state, std::nullopt, std::nullopt, std::nullopt,
                                     false, QDateTime::currentDateTimeUtc());
}

// The name becomes part of the generated test's name, so it must be unique and made of letters and
// digits.
struct CountCase {
    const char* name;
    QString text;
    qint64 words;
    qint64 characters;
};

class TranscriptionRecordCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(TranscriptionRecordCountTest, CountsWordsAndUserPerceivedCharacters) {
    const TranscriptionRecord record = recordWithText(GetParam().text);
    EXPECT_EQ(record.wordCount, GetParam().words);
    EXPECT_EQ(record.characterCount, GetParam().characters);
}

// Characters are counted as a reader sees them. "  \r\n \n" has 5: two blanks, CR LF as one, a
// blank and a line feed. The flag is two code points in four UTF-16 units but counts once. Words
// are runs between separators, so repeated blanks add no empty words and a no-break space splits
// "a" from "b".
INSTANTIATE_TEST_SUITE_P(
    Texts, TranscriptionRecordCountTest,
    testing::Values(CountCase{"Empty", QString(), 0, 0},
                    CountCase{"OnlyBlanksAndCrLf", QStringLiteral("  \r\n \n"), 0, 5},
                    CountCase{"RunsOfSeparators", QStringLiteral("  one   two\t\n\nthree  "), 3,
                              21},
                    CountCase{"CombiningAccentIsOneCharacter", QStringLiteral("e\u0301"), 1, 1},
                    CountCase{"FlagIsOneCharacter", QStringLiteral("\U0001F1E9\U0001F1EA"), 1, 1},
                    CountCase{"NoBreakSpaceSeparates", QStringLiteral("a\u00A0b"), 2, 3}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(TranscriptionRecordTest, CountsFollowTextNotRawText) {
    EXPECT_EQ(
        recordWithText(QStringLiteral("two words"), QStringLiteral("many more raw words here"))
            .wordCount,
        2);
}

TEST(TranscriptionRecordTest, NewRecordsAreDistinctAndNotFavourite) {
    const TranscriptionRecord first = recordWithText(QStringLiteral("same"));
    // The same text twice must still give two identities, since the id is not derived from the
    // content.
    const TranscriptionRecord second = recordWithText(QStringLiteral("same"));
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.isFavorite);
}

TEST(TranscriptionRecordTest, QualityStateReadsGoodForAbsentOrUnknownRawValue) {
    // Starts from partial, so that the later good can only come from the fallback and not from the
    // initial value.
    TranscriptionRecord record =
        recordWithText(QStringLiteral("x"), std::nullopt, TranscriptQualityState::partial);
    EXPECT_EQ(record.qualityStateRawValue, QStringLiteral("partial"));
    EXPECT_EQ(record.qualityState(), TranscriptQualityState::partial);
    record.qualityStateRawValue.reset();
    EXPECT_EQ(record.qualityState(), TranscriptQualityState::good);
    record.qualityStateRawValue = QStringLiteral("Good");
    EXPECT_EQ(record.qualityState(), TranscriptQualityState::good);
    // The setter writes the raw string, which keeps the getter and the stored value in step.
    record.setQualityState(TranscriptQualityState::likelyBroken);
    EXPECT_EQ(record.qualityStateRawValue, QStringLiteral("likelyBroken"));
}

TEST(VelmoraSchemaV1Test, VersionOneWithTranscriptionRecordsBeforeMeetings) {
    EXPECT_EQ(VelmoraSchemaV1::versionIdentifier(), (VelmoraSchemaV1::SchemaVersion{1, 0, 0}));
    const QList<VelmoraSchemaV1::ModelDescription> models = VelmoraSchemaV1::models();
    // Stops here on a wrong size, because the next lines index the list.
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[0].name, QStringLiteral("TranscriptionRecord"));
    EXPECT_EQ(models[1].name, QStringLiteral("MeetingCaptureRecord"));
    EXPECT_EQ(models[0].attributes.size(), 17);
    EXPECT_EQ(models[1].attributes.size(), 17);
    // No attribute of this model may declare a default.
    for (const SchemaAttribute& attribute : models[0].attributes) {
        EXPECT_FALSE(attribute.defaultValue) << attribute.name.toStdString();
    }
}

} // namespace
} // namespace velmora
