#pragma once

#include <QString>

namespace velmora {

enum class AIProvider;
enum class CloudProvider;

// Where each cloud provider's HTTP API lives: scheme, host and, where needed,
// port, without a trailing slash. Requests append the provider's paths. The
// defaults are the providers' public HTTPS hosts; tests point a value of this
// at a local server and hand it to what they build.
struct ProviderEndpoints {
    QString openAI = QStringLiteral("https://api.openai.com");
    QString anthropic = QStringLiteral("https://api.anthropic.com");
    QString gemini = QStringLiteral("https://generativelanguage.googleapis.com");
    QString groq = QStringLiteral("https://api.groq.com");
    QString xai = QStringLiteral("https://api.x.ai");
    QString deepSeek = QStringLiteral("https://api.deepseek.com");
    QString mistral = QStringLiteral("https://api.mistral.ai");
    QString cerebras = QStringLiteral("https://api.cerebras.ai");
    QString openRouter = QStringLiteral("https://openrouter.ai");
    QString deepgram = QStringLiteral("https://api.deepgram.com");
    // Speech-to-text hosts that only the cloud recognizer candidates use.
    QString together = QStringLiteral("https://api.together.xyz");
    QString assemblyAI = QStringLiteral("https://api.assemblyai.com");

    // Every provider at the one origin, such as "http://127.0.0.1:8080".
    static ProviderEndpoints allAt(const QString& origin);

    // The host of a cloud language-model provider; empty for the local
    // server, whose address is a user setting (AIProviderRuntimeConfiguration).
    QString host(AIProvider provider) const;
    // The host of a cloud speech-to-text provider.
    QString host(CloudProvider provider) const;

    bool operator==(const ProviderEndpoints&) const = default;
};

} // namespace velmora
