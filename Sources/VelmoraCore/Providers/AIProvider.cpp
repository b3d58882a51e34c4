/*
 * Maps each language-model provider to its raw value, its two key item names and its models. The
 * other lookups build on toRawValue: the key names lower-case its result, and the reverse lookup
 * goes through allAIProviders. Cloud providers have fixed model lists here, while ollama takes its
 * list from the local catalogue and its default from the preferences. No state is kept between
 * calls.
 */
#include "AIProvider.h"

#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaPopularCatalog.h"
#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {
namespace {

// Built during static initialization, so the key functions must not be called from another file's
// static initializers.
const QString currentKeyPrefix = QStringLiteral("com.dantrel.ai.apikey.");
const QString legacyKeyPrefix = QStringLiteral("com.velmora.ai.apikey.");

// The names of the local model catalogue, in its order.
QStringList localCatalogueModelNames() {
    QStringList names;
    for (const OllamaPopularModel& model : OllamaPopularCatalog::models()) {
        names.append(model.name);
    }
    return names;
}

} // namespace

// These strings are stored, so changing one cuts the link to consents, preferences and keys saved
// under the old spelling. "Groq (LLM)" differs from the speech provider's "Groq" and so gets
// consent records of its own, whereas "OpenAI" is spelled alike in both enums.
QString toRawValue(AIProvider provider) {
    switch (provider) {
    case AIProvider::openAI:
        return QStringLiteral("OpenAI");
    case AIProvider::anthropic:
        return QStringLiteral("Anthropic");
    case AIProvider::gemini:
        return QStringLiteral("Gemini");
    case AIProvider::groq:
        return QStringLiteral("Groq (LLM)");
    case AIProvider::xai:
        return QStringLiteral("xAI (Grok)");
    case AIProvider::deepSeek:
        return QStringLiteral("DeepSeek");
    case AIProvider::mistral:
        return QStringLiteral("Mistral");
    case AIProvider::cerebras:
        return QStringLiteral("Cerebras");
    case AIProvider::openRouter:
        return QStringLiteral("OpenRouter");
    case AIProvider::ollama:
        return QStringLiteral("Ollama (Local)");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<AIProvider> aiProviderFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allAIProviders, rawValue);
}

bool requiresAPIKey(AIProvider provider) {
    return provider != AIProvider::ollama;
}

QString keychainKey(AIProvider provider) {
    // For groq this gives "com.dantrel.ai.apikey.groq (llm)". The ".ai." part keeps the item apart
    // from that of a speech provider with the same raw value.
    return currentKeyPrefix + toRawValue(provider).toLower();
}

QString legacyKeychainKey(AIProvider provider) {
    return legacyKeyPrefix + toRawValue(provider).toLower();
}

QString defaultModel(AIProvider provider, const AppPreferences& preferences) {
    // Handled before the list lookup, because the order of the local catalogue does not decide the
    // default.
    if (provider == AIProvider::ollama) {
        return preferences.defaults()
            .string(AppPreferences::Keys::ollamaSelectedModel)
            .value_or(OllamaModelManager::fallbackModelName);
    }
    // constFirst needs a list that is not empty, so each cloud case below must keep at least one
    // model. Position decides the default: openAI gives "gpt-4o-mini", and putting another name
    // first changes it.
    return availableModels(provider).constFirst();
}

QStringList availableModels(AIProvider provider) {
    switch (provider) {
    case AIProvider::openAI:
        return {QStringLiteral("gpt-4o-mini"), QStringLiteral("gpt-4o"),
                QStringLiteral("gpt-4.1-mini"), QStringLiteral("gpt-4.1-nano")};
    case AIProvider::anthropic:
        return {QStringLiteral("claude-haiku-4-5-20251001"),
                QStringLiteral("claude-sonnet-4-5-20250514")};
    case AIProvider::gemini:
        return {QStringLiteral("gemini-2.0-flash"), QStringLiteral("gemini-2.5-flash"),
                QStringLiteral("gemini-2.5-pro")};
    case AIProvider::groq:
        return {QStringLiteral("llama-3.3-70b-versatile"), QStringLiteral("llama-3.1-8b-instant"),
                QStringLiteral("gemma2-9b-it")};
    case AIProvider::xai:
        return {QStringLiteral("grok-2-latest"), QStringLiteral("grok-3-mini")};
    case AIProvider::deepSeek:
        return {QStringLiteral("deepseek-chat"), QStringLiteral("deepseek-reasoner")};
    case AIProvider::mistral:
        return {QStringLiteral("mistral-small-latest"), QStringLiteral("mistral-large-latest")};
    case AIProvider::cerebras:
        return {QStringLiteral("llama-3.3-70b"), QStringLiteral("llama3.1-8b")};
    case AIProvider::openRouter:
        return {QStringLiteral("meta-llama/llama-3.3-70b-instruct"),
                QStringLiteral("google/gemini-2.0-flash-exp:free"),
                QStringLiteral("deepseek/deepseek-chat")};
    case AIProvider::ollama:
        // Gathered again from the catalogue at each call; the models actually installed on the
        // local server are not asked for.
        return localCatalogueModelNames();
    }
    Q_UNREACHABLE();
    return {};
}


} // namespace velmora
