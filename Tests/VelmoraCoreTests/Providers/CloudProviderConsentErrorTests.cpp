/*
 * Pins the sentence a consent error shows to the user and the fields that make two errors equal.
 * The sentence is assembled from the provider name, the data categories and the purpose belonging
 * to the content type.
 */
#include "VelmoraCore/Providers/CloudProviderConsentError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum CloudProviderConsentContentType;

TEST(CloudProviderConsentErrorTests, DescriptionNamesProviderCategoriesAndPurpose) {
    // Two categories are joined with "and", one stands alone, and an empty list is worded as
    // "content" so the sentence stays complete.
    const std::pair<CloudProviderConsentError, QString> cases[] = {
        {{"OpenAI", aiText, {"transcript text", "selected text"}},
         "OpenAI needs your cloud consent before Dantrel can send transcript text and selected "
         "text for cloud AI processing. Acknowledge this provider in Settings before trying "
         "again."},
        {{"Deepgram", transcriptionAudio, {"recording audio"}},
         "Deepgram needs your cloud consent before Dantrel can send recording audio for cloud "
         "transcription. Acknowledge this provider in Settings before trying again."},
        {{"Dantrel Cloud", transcriptionAudio, {}},
         "Dantrel Cloud needs your cloud consent before Dantrel can send content for cloud "
         "transcription. Acknowledge this provider in Settings before trying again."},
    };
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.message(), description);
        // The same text must be reachable through the exception's what(), encoded as UTF-8.
        EXPECT_EQ(QString::fromUtf8(error.what()), description);
    }
}

TEST(CloudProviderConsentErrorTests, EqualityComparesAllThreeFields) {
    const CloudProviderConsentError error("Groq", transcriptionAudio, {"recording audio"});
    EXPECT_EQ(error, CloudProviderConsentError("Groq", transcriptionAudio, {"recording audio"}));
    // Each comparison changes one field and keeps the other two, so a field left out of the
    // equality would show up here.
    EXPECT_FALSE(error ==
                 CloudProviderConsentError("OpenAI", transcriptionAudio, {"recording audio"}));
    EXPECT_FALSE(error == CloudProviderConsentError("Groq", aiText, {"recording audio"}));
    EXPECT_FALSE(error == CloudProviderConsentError("Groq", transcriptionAudio, {}));
}

} // namespace
} // namespace velmora
