/*
 * Pins the speech-to-text providers' raw values, key names, legacy key names and model lists
 * against a table in listing order. Raw values are checked in both directions. These providers are
 * a separate set from the language model providers, even where a name occurs in both.
 */
#include "VelmoraCore/Providers/CloudProvider.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace cloudProviderTests {

using enum CloudProvider;

TEST(CloudProviderTests, RawValuesKeysAndModelsFollowTheListingOrder) {
    struct Case {
        CloudProvider provider;
        QString rawValue;
        QString keychainKey;
        QString legacyKeychainKey;
        QStringList models;
    };
    const Case cases[] = {
        {openAI,
         "OpenAI",
         "com.dantrel.apikey.openai",
         "com.velmora.apikey.openai",
         {"whisper-1", "gpt-4o-transcribe"}},
        {deepgram,
         "Deepgram",
         "com.dantrel.apikey.deepgram",
         "com.velmora.apikey.deepgram",
         {"nova-3", "nova-2"}},
        {groq,
         "Groq",
         "com.dantrel.apikey.groq",
         "com.velmora.apikey.groq",
         {"whisper-large-v3-turbo", "whisper-large-v3"}},
    };
    // Guards the indexing below: with unequal lengths the loop would run past the provider list or
    // skip part of it.
    ASSERT_EQ(std::size(cases), allCloudProviders.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& expected = cases[index];
        SCOPED_TRACE(expected.rawValue.toStdString());
        EXPECT_EQ(allCloudProviders[index], expected.provider);
        EXPECT_EQ(toRawValue(expected.provider), expected.rawValue);
        EXPECT_EQ(cloudProviderFromRawValue(expected.rawValue), expected.provider);
        EXPECT_EQ(keychainKey(expected.provider), expected.keychainKey);
        EXPECT_EQ(legacyKeychainKey(expected.provider), expected.legacyKeychainKey);
        EXPECT_EQ(availableModels(expected.provider), expected.models);
        // The default is the head of the model list, so for groq it is "whisper-large-v3-turbo".
        // Reordering the list would change it.
        EXPECT_EQ(defaultModel(expected.provider), expected.models.constFirst());
        // Only its presence is pinned, so the wording can change without touching this test.
        EXPECT_FALSE(placeholder(expected.provider).isEmpty());
    }
    // "Groq (LLM)" is the raw value of the language model provider and must not resolve to the
    // speech-to-text one. Letter case counts, and unknown or empty names give no provider.
    for (const QString rawValue : {"openai", "Groq (LLM)", "AssemblyAI", ""}) {
        EXPECT_EQ(cloudProviderFromRawValue(rawValue), std::nullopt) << rawValue.toStdString();
    }
}

} // namespace cloudProviderTests
} // namespace
} // namespace velmora
