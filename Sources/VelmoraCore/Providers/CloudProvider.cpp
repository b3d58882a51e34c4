/*
 * Maps each speech-to-text provider to its raw value, key item names, models and key hint. The key
 * names and the reverse lookup both depend on the strings in toRawValue, and the default model is
 * the head of the list from availableModels.
 */
#include "CloudProvider.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(CloudProvider provider) {
    switch (provider) {
    case CloudProvider::openAI:
        return QStringLiteral("OpenAI");
    case CloudProvider::deepgram:
        return QStringLiteral("Deepgram");
    case CloudProvider::groq:
        return QStringLiteral("Groq");
    }
    Q_UNREACHABLE();
    return {};
}

// Candidates come from allCloudProviders, so a new provider must be added there as well as to the
// switches.
std::optional<CloudProvider> cloudProviderFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allCloudProviders, rawValue);
}

QString keychainKey(CloudProvider provider) {
    // For deepgram this gives "com.dantrel.apikey.deepgram".
    return QStringLiteral("com.dantrel.apikey.") + toRawValue(provider).toLower();
}

QString legacyKeychainKey(CloudProvider provider) {
    return QStringLiteral("com.velmora.apikey.") + toRawValue(provider).toLower();
}

QString defaultModel(CloudProvider provider) {
    // Each list below must hold at least one model, and its order matters: openAI defaults to
    // "whisper-1" because that name stands first.
    return availableModels(provider).constFirst();
}

QStringList availableModels(CloudProvider provider) {
    switch (provider) {
    case CloudProvider::openAI:
        return {QStringLiteral("whisper-1"), QStringLiteral("gpt-4o-transcribe")};
    case CloudProvider::deepgram:
        return {QStringLiteral("nova-3"), QStringLiteral("nova-2")};
    case CloudProvider::groq:
        return {QStringLiteral("whisper-large-v3-turbo"), QStringLiteral("whisper-large-v3")};
    }
    Q_UNREACHABLE();
    return {};
}

QString placeholder(CloudProvider provider) {
    switch (provider) {
    case CloudProvider::openAI:
        return QStringLiteral("sk-...");
    case CloudProvider::deepgram:
        return QStringLiteral("40-character hex key");
    case CloudProvider::groq:
        return QStringLiteral("gsk_...");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
