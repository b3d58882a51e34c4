/*
 * Pins the language model providers' raw values, key names, default models and model lists. A
 * table in listing order is compared with the provider list and the free functions that map a
 * provider to its texts, in both directions for raw values. The local server differs from the
 * rest: it needs no API key, and its default model can be overridden by a stored choice.
 * Preferences sit on a store in a temporary folder, so defaults are read with nothing stored
 * unless a test writes a value.
 */
#include "VelmoraCore/Providers/AIProvider.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using enum AIProvider;

TEST(AIProviderTests, RawValuesKeysAndModelsFollowTheListingOrder) {
    struct Case {
        AIProvider provider;
        QString rawValue;
        QString keychainKey;
        QString defaultModel;
        qsizetype modelCount;
    };
    // Each key name ends in the raw value in lower case with blanks and brackets kept, as in "Groq
    // (LLM)" and "groq (llm)". Editing a raw value here therefore goes along with a different key
    // name.
    const Case cases[] = {
        {openAI, "OpenAI", "com.dantrel.ai.apikey.openai", "gpt-4o-mini", 4},
        {anthropic, "Anthropic", "com.dantrel.ai.apikey.anthropic", "claude-haiku-4-5-20251001", 2},
        {gemini, "Gemini", "com.dantrel.ai.apikey.gemini", "gemini-2.0-flash", 3},
        {groq, "Groq (LLM)", "com.dantrel.ai.apikey.groq (llm)", "llama-3.3-70b-versatile", 3},
        {xai, "xAI (Grok)", "com.dantrel.ai.apikey.xai (grok)", "grok-2-latest", 2},
        {deepSeek, "DeepSeek", "com.dantrel.ai.apikey.deepseek", "deepseek-chat", 2},
        {mistral, "Mistral", "com.dantrel.ai.apikey.mistral", "mistral-small-latest", 2},
        {cerebras, "Cerebras", "com.dantrel.ai.apikey.cerebras", "llama-3.3-70b", 2},
        {openRouter, "OpenRouter", "com.dantrel.ai.apikey.openrouter",
         "meta-llama/llama-3.3-70b-instruct", 3},
        {ollama, "Ollama (Local)", "com.dantrel.ai.apikey.ollama (local)", "llama3.2", 8},
    };
    QTemporaryDir folder;
    const AppPreferences preferences(
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json"))));

    // Fatal on purpose: the loop indexes the provider list with the table's size, so unequal
    // lengths must stop the test first.
    ASSERT_EQ(std::size(cases), allAIProviders.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& expected = cases[index];
        SCOPED_TRACE(expected.rawValue.toStdString());
        EXPECT_EQ(allAIProviders[index], expected.provider);
        EXPECT_EQ(toRawValue(expected.provider), expected.rawValue);
        EXPECT_EQ(aiProviderFromRawValue(expected.rawValue), expected.provider);
        EXPECT_EQ(keychainKey(expected.provider), expected.keychainKey);
        // The legacy key differs in its prefix alone: com.dantrel.ai.apikey.openai becomes
        // com.velmora.ai.apikey.openai.
        EXPECT_EQ(legacyKeychainKey(expected.provider),
                  QString(expected.keychainKey).replace("com.dantrel.", "com.velmora."));
        EXPECT_EQ(defaultModel(expected.provider, preferences), expected.defaultModel);
        EXPECT_EQ(availableModels(expected.provider).size(), expected.modelCount);
        // The first model of the list doubles as the default, so reordering a list changes the
        // default.
        EXPECT_EQ(availableModels(expected.provider).constFirst(), expected.defaultModel);
        EXPECT_EQ(requiresAPIKey(expected.provider), expected.provider != ollama);
    }
}

TEST(AIProviderTests, RawValuesMatchExactly) {
    // Lookup is exact in letter case and in full length. "Groq" must fail here because this
    // provider's raw value is "Groq (LLM)", and the empty string gives no provider either.
    for (const QString rawValue : {"openai", "OPENAI", "Groq", "groq (llm)", "Ollama", ""}) {
        EXPECT_EQ(aiProviderFromRawValue(rawValue), std::nullopt) << rawValue.toStdString();
    }
}

TEST(AIProviderTests, LocalServerModelsComeFromTheCatalogueAndTheStoredChoice) {
    QTemporaryDir folder;
    const auto store =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    const AppPreferences preferences(store);

    EXPECT_EQ(availableModels(ollama),
              QStringList({"llama3.2", "llama3.2:1b", "llama3.1:8b", "mistral", "phi3", "gemma2:2b",
                           "qwen2.5:3b", "deepseek-r1:8b"}));

    // Written through the shared store after preferences was built, so the next call has to look
    // the value up again to see it.
    store->setString(AppPreferences::Keys::ollamaSelectedModel, QStringLiteral("qwen2.5:3b"));
    EXPECT_EQ(defaultModel(ollama, preferences), QStringLiteral("qwen2.5:3b"));
    // Read at each call, never remembered.
    store->removeObject(AppPreferences::Keys::ollamaSelectedModel);
    // With the entry gone, the default is the first catalogue name again.
    EXPECT_EQ(defaultModel(ollama, preferences), QStringLiteral("llama3.2"));
}

} // namespace
} // namespace velmora
