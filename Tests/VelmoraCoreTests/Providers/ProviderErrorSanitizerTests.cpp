/*
 * Compares the whole text built from a provider's name and an HTTP status, so any added detail
 * would fail the test. The name goes in as given, brackets included, and status 0 is written out
 * like any other.
 */
#include "VelmoraCore/Providers/ProviderErrorSanitizer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ProviderErrorSanitizerTests, MessageNamesProviderAndStatusOnly) {
    EXPECT_EQ(ProviderErrorSanitizer::safeHTTPMessage(QStringLiteral("Mistral"), 429),
              QStringLiteral("Mistral returned HTTP 429. Check credentials, quota, provider "
                             "status, or the selected model."));
    EXPECT_EQ(ProviderErrorSanitizer::safeHTTPMessage(QStringLiteral("Groq (LLM)"), 0),
              QStringLiteral("Groq (LLM) returned HTTP 0. Check credentials, quota, provider "
                             "status, or the selected model."));
}

} // namespace
} // namespace velmora
