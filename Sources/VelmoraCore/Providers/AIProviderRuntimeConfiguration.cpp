/*
 * Builds a provider's base URL by joining an origin and an API path. The origin comes from the
 * endpoints for cloud providers and from the stored preference for ollama.
 */
#include "AIProviderRuntimeConfiguration.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/AIProvider.h"

namespace velmora::AIProviderRuntimeConfiguration {
namespace {

QString apiPath(AIProvider provider) {
    switch (provider) {
    // The path under which Gemini offers its OpenAI-compatible interface.
    case AIProvider::gemini:
        return QStringLiteral("/v1beta/openai");
    case AIProvider::groq:
        return QStringLiteral("/openai/v1");
    case AIProvider::openRouter:
        return QStringLiteral("/api/v1");
    case AIProvider::openAI:
    case AIProvider::anthropic:
    case AIProvider::xai:
    case AIProvider::deepSeek:
    case AIProvider::mistral:
    case AIProvider::cerebras:
    case AIProvider::ollama:
        return QStringLiteral("/v1");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QString rawOllamaBaseURL(const UserDefaultsStore& defaults) {
    return defaults.string(AppPreferencesKeys::ollamaBaseURL).value_or(defaultOllamaBaseURL);
}

QString baseURL(AIProvider provider, const UserDefaultsStore& defaults,
                const ProviderEndpoints& endpoints) {
    const QString origin =
        provider == AIProvider::ollama ? rawOllamaBaseURL(defaults) : endpoints.host(provider);
    return origin + apiPath(provider);
}

} // namespace velmora::AIProviderRuntimeConfiguration
