/*
 * Checks which AI providers may be used and which one is picked. The policy test walks all
 * providers with local-only mode off and on; the table then feeds resolve a requested provider,
 * the mode and the available set, and expects one provider or none.
 */
#include "VelmoraCore/Enhancement/AIEnhancementPolicy.h"
#include "VelmoraCore/Enhancement/AIProviderSelection.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum AIProvider;

TEST(AIProviderSelectionTests, PolicyRefusesCloudProvidersInLocalOnlyMode) {
    for (const AIProvider provider : allAIProviders) {
        EXPECT_TRUE(AIEnhancementPolicy::allows(provider, false))
            << toRawValue(provider).toStdString();
        EXPECT_EQ(AIEnhancementPolicy::allows(provider, true), provider == ollama)
            << toRawValue(provider).toStdString();
    }
}

TEST(AIProviderSelectionTests, ResolvesTheRequestedOrTheFirstUsableProvider) {
    struct Case {
        const char* name;
        std::optional<AIProvider> requested;
        bool localOnly;
        std::set<AIProvider> available;
        std::optional<AIProvider> expected;
    };
    // A requested provider wins if it is usable; otherwise the first available cloud provider in
    // declaration order does. The set that is written with openRouter first still yields groq.
    // ollama is no fallback in the normal mode, but in local-only mode it replaces even a
    // requested openAI, and without it the answer is empty.
    const Case cases[] = {
        {"requested and available", openAI, false, {anthropic, openAI}, openAI},
        {"requested but missing falls back to the first cloud provider",
         openAI,
         false,
         {ollama, anthropic},
         anthropic},
        {"declaration order decides, not the set",
         std::nullopt,
         false,
         {openRouter, ollama, cerebras, groq},
         groq},
        {"the local server only when asked for by name",
         std::nullopt,
         false,
         {ollama},
         std::nullopt},
        {"the local server asked for by name", ollama, false, {ollama, openAI}, ollama},
        {"local-only takes the local server", openAI, true, {openAI, ollama}, ollama},
        {"local-only without the local server", ollama, true, {openAI, anthropic}, std::nullopt},
        {"nothing available", openAI, false, {}, std::nullopt},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(AIProviderSelection::resolve(testCase.requested, testCase.localOnly,
                                               testCase.available),
                  testCase.expected)
            << testCase.name;
    }
}

} // namespace
} // namespace velmora
