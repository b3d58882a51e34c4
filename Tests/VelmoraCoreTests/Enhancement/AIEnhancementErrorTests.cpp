/*
 * Checks the wording and the equality of the AI enhancement errors, reading each text through both
 * message() and what().
 */
#include "VelmoraCore/Enhancement/AIEnhancementError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AIEnhancementErrorTests, EveryCaseDescribesItself) {
    // The apiError row shows the caller's detail set behind a fixed "AI enhancement failed: "
    // prefix; the other three texts are fixed.
    const std::pair<AIEnhancementError, QString> cases[] = {
        {AIEnhancementError::apiError(QStringLiteral("Mistral returned HTTP 429.")),
         "AI enhancement failed: Mistral returned HTTP 429."},
        {AIEnhancementError::invalidResponse(), "Invalid AI response"},
        {AIEnhancementError::noAPIKey(), "AI API key not configured"},
        {AIEnhancementError::providerUnavailable(), "AI provider is unavailable"},
    };
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.message(), description);
        EXPECT_EQ(QString::fromUtf8(error.what()), description);
    }
}

TEST(AIEnhancementErrorTests, EqualityComparesCaseAndMessage) {
    EXPECT_EQ(AIEnhancementError::apiError("a"), AIEnhancementError::apiError("a"));
    EXPECT_FALSE(AIEnhancementError::apiError("a") == AIEnhancementError::apiError("b"));
    // Neither factory here takes a detail, so two different cases must differ without any help
    // from the caller.
    EXPECT_FALSE(AIEnhancementError::noAPIKey() == AIEnhancementError::providerUnavailable());
}

} // namespace
} // namespace velmora
