/*
 * Pins the texts tied to each kind of content that needs cloud consent: its raw value, the data
 * categories named by default and the purpose of the processing. The table follows the listing
 * order and raw values are checked in both directions.
 */
#include "VelmoraCore/Providers/CloudProviderConsentContentType.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum CloudProviderConsentContentType;

TEST(CloudProviderConsentContentTypeTests, RawValuesAndTextsFollowTheListingOrder) {
    struct Case {
        CloudProviderConsentContentType contentType;
        QString rawValue;
        QStringList defaultCategories;
        QString purpose;
    };
    const Case cases[] = {
        {transcriptionAudio, "transcription_audio", {"recording audio"}, "cloud transcription"},
        {aiText, "ai_text", {"transcript text"}, "cloud AI processing"},
    };
    // Stops the test before the loop could index past the shorter of the two lists.
    ASSERT_EQ(std::size(cases), allCloudProviderConsentContentTypes.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& expected = cases[index];
        EXPECT_EQ(allCloudProviderConsentContentTypes[index], expected.contentType);
        EXPECT_EQ(toRawValue(expected.contentType), expected.rawValue);
        EXPECT_EQ(cloudProviderConsentContentTypeFromRawValue(expected.rawValue),
                  expected.contentType);
        EXPECT_EQ(defaultDataCategories(expected.contentType), expected.defaultCategories);
        EXPECT_EQ(processingPurpose(expected.contentType), expected.purpose);
    }
    // The enumerator names are not raw values: "aiText" fails where "ai_text" succeeds. Letter
    // case counts too, and an empty string yields no type.
    for (const QString rawValue : {"transcriptionAudio", "aiText", "AI_TEXT", ""}) {
        EXPECT_EQ(cloudProviderConsentContentTypeFromRawValue(rawValue), std::nullopt)
            << rawValue.toStdString();
    }
}

} // namespace
} // namespace velmora
