/*
 * Decodes and re-encodes the two JSON forms in which corrections are stored: a list of records,
 * and a map from ids such as "jon->john" to counts. The decoders return an optional and explain a
 * refusal through the caller's error string. Good input must survive decode, encode and decode
 * again without change.
 */
#include "VelmoraCore/Text/VocabularyCorrection.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(VocabularyCorrectionTests, ReadsAndWritesTheStoredList) {
    // The second record lists its keys in another order, so fields must be found by name.
    const QByteArray stored =
        R"([{"original":"jon","corrected":"john","count":1,"lastSeen":725760000.5},)"
        R"({"corrected":"straße","original":"strasse","count":3,"lastSeen":-1}])";
    QString error;
    const auto corrections = VocabularyCorrection::decodeList(stored, error);
    ASSERT_TRUE(corrections) << error.toStdString();
    // lastSeen counts seconds from this instant. 725760000.5 is 8400 days and half a second, which
    // gives 1 January 2024 plus 500 ms; -1 falls one second before it.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(
        *corrections,
        (QList<VocabularyCorrection>{
            {"jon", "john", 1, QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 500), QTimeZone::utc())},
            {"strasse", "straße", 3, reference.addSecs(-1)}}));
    EXPECT_EQ(corrections->front().id(), "jon->john");

    const auto reread =
        VocabularyCorrection::decodeList(VocabularyCorrection::encodeList(*corrections), error);
    EXPECT_EQ(reread, corrections);
}

TEST(VocabularyCorrectionTests, RejectsListsWithMissingOrMistypedFields) {
    const QByteArray broken[] = {
        "",
        "not json",
        R"({"original":"jon"})",
        R"([{"original":"jon","corrected":"john","count":1}])",
        R"([{"original":"jon","corrected":"john","count":1.5,"lastSeen":0}])",
        R"([{"original":"jon","corrected":7,"count":1,"lastSeen":0}])",
        R"([{"original":"jon","corrected":"john","count":1,"lastSeen":"2024-01-01"}])",
        R"(["jon->john"])",
    };
    for (const QByteArray& data : broken) {
        // A fresh string for each input, so a message left by an earlier one cannot satisfy the
        // check below.
        QString error;
        EXPECT_FALSE(VocabularyCorrection::decodeList(data, error)) << data.toStdString();
        EXPECT_FALSE(error.isEmpty()) << data.toStdString();
    }
}

// A count may be written as 2.0 because its value is whole; 1.5, the string "1" and a top-level
// array are refused.
TEST(VocabularyCorrectionTests, ReadsAndWritesTheStoredCounts) {
    QString error;
    const auto counts =
        VocabularyCorrection::decodeCounts(R"({"jon->john":1,"teh->the":2.0})", error);
    ASSERT_TRUE(counts) << error.toStdString();
    EXPECT_EQ(*counts, (VocabularyCorrection::Counts{{"jon->john", 1}, {"teh->the", 2}}));
    EXPECT_EQ(
        VocabularyCorrection::decodeCounts(VocabularyCorrection::encodeCounts(*counts), error),
        counts);

    for (const QByteArray& data :
         {QByteArray(R"({"a->b":1.5})"), QByteArray(R"({"a->b":"1"})"), QByteArray("[1]")}) {
        EXPECT_FALSE(VocabularyCorrection::decodeCounts(data, error)) << data.toStdString();
    }
}

} // namespace
} // namespace velmora
