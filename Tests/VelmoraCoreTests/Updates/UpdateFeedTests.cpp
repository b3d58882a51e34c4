/*
 * Checks how update feeds are compared and parsed. Version texts are ordered number by number, and
 * one faulty release entry makes the whole parse throw instead of being dropped. Both tests run
 * over tables, with the feeds built as JSON text in memory, so a further rule needs just one more
 * row.
 */
#include "VelmoraCore/Updates/UpdateFeed.h"
#include "VelmoraCore/Updates/UpdaterError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(UpdateFeedTests, VersionsCompareByNumberPartByPart) {
    struct Case {
        const char* left;
        const char* right;
        std::optional<int> order;
    };
    // A part left out counts as zero, so 1.2 equals 1.2.0, while 1.10.0 is above 1.9.9 because 10
    // is more than 9 as a number. Outer spaces are ignored. A text with an empty or non-numeric
    // part has no order at all, which is nullopt and not 0.
    const Case cases[] = {
        {"1.10.0", "1.9.9", 1},  {"1.2", "1.2.0", 0},         {"1.2.0.1", "1.2", 1},
        {"0.9", "1", -1},        {" 2.0 ", "2", 0},           {"2.0-beta", "1.0", std::nullopt},
        {"", "1", std::nullopt}, {"1..2", "1", std::nullopt}, {"v2", "1", std::nullopt},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(UpdateFeed::compareVersions(QString::fromUtf8(testCase.left),
                                              QString::fromUtf8(testCase.right)),
                  testCase.order)
            << testCase.left << " vs " << testCase.right;
    }
}

TEST(UpdateFeedTests, AReleaseWithAnyFieldMissingOrWrongRefusesTheWholeFeed) {
    // Base64 of 64 bytes is a form that parsing accepts. The bytes sign nothing, so parsing checks
    // the shape of a signature and not its truth.
    const QByteArray signature = QByteArray(64, 's').toBase64();
    const QByteArray good =
        R"({"version": "2.0", "url": "https://x/a.tar", "length": 10, "signature": ")" + signature +
        R"("})";
    // The good entry has to pass alone first, or the refusals below might be caused by it and not
    // by its neighbour.
    EXPECT_EQ(UpdateFeed::parse(R"({"releases": [)" + good + "]}").releases.size(), 1);

    const QByteArray bad[] = {
        R"({"version": "2.0", "url": "https://x/a.tar", "length": 10})",
        R"({"version": "2.0", "url": "https://x/a.tar", "length": 0, "signature": ")" + signature +
            R"("})",
        R"({"version": "2.0", "url": "https://x/a.tar", "length": 1.5, "signature": ")" +
            signature + R"("})",
        R"({"version": "2.0", "url": "https://x/a.tar", "length": "10", "signature": ")" +
            signature + R"("})",
        R"({"version": "2.0", "url": "https://x/a.tar", "length": 10, "signature": "c2hvcnQ="})",
        R"({"version": 2, "url": "https://x/a.tar", "length": 10, "signature": ")" + signature +
            R"("})",
        R"({"version": "2.0", "url": "https:///nohost", "length": 10, "signature": ")" + signature +
            R"("})",
    };
    for (const QByteArray& release : bad) {
        try {
            // The good release stands first, so a parser that skipped the bad entry and kept the
            // rest would return normally and reach the failure below.
            UpdateFeed::parse(R"({"releases": [)" + good + "," + release + "]}");
            ADD_FAILURE() << "accepted " << release.toStdString();
        } catch (const UpdaterError& error) {
            EXPECT_EQ(error.code(), UpdaterError::Code::feedUnreadable) << release.toStdString();
        }
    }
}

} // namespace
} // namespace velmora
