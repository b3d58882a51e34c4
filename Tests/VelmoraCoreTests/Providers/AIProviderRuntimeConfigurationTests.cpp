/*
 * Checks how a provider's base URL is put together. A cloud provider gets a fixed host joined to a
 * fixed path, while the local server gets the address held in the preferences store with /v1
 * appended. Both tests read through a store in a temporary folder, so each starts with no address
 * stored. The optional endpoints argument swaps a cloud provider's host but leaves its path and
 * the local server's address alone.
 */
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/AIProviderRuntimeConfiguration.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum AIProvider;

class AIProviderRuntimeConfigurationTest : public testing::Test {
protected:
    // Must stay above store_: members are initialised in declaration order, and the store's file
    // path is taken from this folder.
    QTemporaryDir folder_;
    UserDefaultsStore store_{folder_.filePath(QStringLiteral("defaults.json"))};
};

TEST_F(AIProviderRuntimeConfigurationTest, CloudProvidersUseTheirHostAndPath) {
    struct Case {
        AIProvider provider;
        QString host;
        QString path;
    };
    const Case cases[] = {
        {openAI, "https://api.openai.com", "/v1"},
        {anthropic, "https://api.anthropic.com", "/v1"},
        {gemini, "https://generativelanguage.googleapis.com", "/v1beta/openai"},
        {groq, "https://api.groq.com", "/openai/v1"},
        {xai, "https://api.x.ai", "/v1"},
        {deepSeek, "https://api.deepseek.com", "/v1"},
        {mistral, "https://api.mistral.ai", "/v1"},
        {cerebras, "https://api.cerebras.ai", "/v1"},
        {openRouter, "https://openrouter.ai", "/api/v1"},
    };
    const QString testServer = QStringLiteral("http://127.0.0.1:9");
    for (const Case& testCase : cases) {
        SCOPED_TRACE(toRawValue(testCase.provider).toStdString());
        EXPECT_EQ(AIProviderRuntimeConfiguration::baseURL(testCase.provider, store_),
                  testCase.host + testCase.path);
        EXPECT_EQ(AIProviderRuntimeConfiguration::baseURL(testCase.provider, store_,
                                                          ProviderEndpoints::allAt(testServer)),
                  testServer + testCase.path);
    }
}

TEST_F(AIProviderRuntimeConfigurationTest, LocalServerUsesTheStoredAddressAsStored) {
    using AIProviderRuntimeConfiguration::baseURL;
    using AIProviderRuntimeConfiguration::rawOllamaBaseURL;

    // Nothing has been stored yet, so this is the fallback address.
    EXPECT_EQ(rawOllamaBaseURL(store_), QStringLiteral("http://127.0.0.1:11434"));
    EXPECT_EQ(baseURL(ollama, store_), QStringLiteral("http://127.0.0.1:11434/v1"));

    store_.setString(AppPreferencesKeys::ollamaBaseURL, QStringLiteral("http://gpu-box:11434/"));
    EXPECT_EQ(rawOllamaBaseURL(store_), QStringLiteral("http://gpu-box:11434/"));
    // The suffix is added as plain text, so the trailing slash of the stored address survives and
    // two slashes meet.
    EXPECT_EQ(baseURL(ollama, store_), QStringLiteral("http://gpu-box:11434//v1"));
    // The provider table never moves the local server.
    EXPECT_EQ(baseURL(ollama, store_, ProviderEndpoints::allAt(QStringLiteral("http://x"))),
              QStringLiteral("http://gpu-box:11434//v1"));
}

} // namespace
} // namespace velmora
