#pragma once

#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora {

// A language-model provider. The raw value is also the name shown to the
// user, and what modes, preferences, consent keys and health identifiers
// store.
enum class AIProvider {
    openAI,
    anthropic,
    gemini,
    groq,
    xai,
    deepSeek,
    mistral,
    cerebras,
    openRouter,
    ollama,
};

// Every provider, in the order provider selection walks them.
inline constexpr std::array allAIProviders{
    AIProvider::openAI,     AIProvider::anthropic, AIProvider::gemini,  AIProvider::groq,
    AIProvider::xai,        AIProvider::deepSeek,  AIProvider::mistral, AIProvider::cerebras,
    AIProvider::openRouter, AIProvider::ollama,
};

QString toRawValue(AIProvider provider);
// Exact, case-sensitive match of a raw value.
std::optional<AIProvider> aiProviderFromRawValue(const QString& rawValue);

// False only for the local model server.
bool requiresAPIKey(AIProvider provider);
// "com.dantrel.ai.apikey." followed by the lower-cased raw value, blanks and
// parentheses kept: the Secret Service item of the provider's key.
QString keychainKey(AIProvider provider);
// The same under the older "com.velmora.ai.apikey." prefix, still read.
QString legacyKeychainKey(AIProvider provider);
// The model used when none is chosen. For the local server, the stored
// "ollamaSelectedModel" when there is one, read at each call.
QString defaultModel(AIProvider provider, const AppPreferences& preferences);
// The models offered for the provider, the default first for cloud providers.
QStringList availableModels(AIProvider provider);

} // namespace velmora
