/*
 * Maps each cloud speech candidate to its identifier, label, key variable, default model and
 * engine. The lookups are plain switches over the enum, and makeEngine draws on two of them, the
 * default model and the display name, before joining the provider's host with its API path. The
 * API key comes in as an argument; no environment variable is read here. A new candidate needs a
 * case in each switch as well as an entry in allCloudASRCandidates.
 */
#include "CloudASRCandidate.h"

#include "VelmoraCore/Engines/Cloud/OpenAICompatibleTranscriptionEngine.h"
#include "VelmoraCore/Engines/Hosted/AssemblyAIEngine.h"
#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {
namespace {

// The brand label at the head of the Together candidates' names.
const QString togetherLabel = QStringLiteral("Together AI");
// A middle dot with a space on each side.
const QString separator = QStringLiteral(" \u00B7 ");

constexpr double candidateTimeoutSeconds = 300;
// At 2 s between polls, 300 attempts allow about 600 s of waiting, twice the timeout given to the
// other candidates.
constexpr double assemblyAIPollInterval = 2;
constexpr int assemblyAIMaxPollAttempts = 300;

} // namespace

// These identifiers must stay lower-case, because cloudASRCandidateFromID lower-cases its input
// before comparing: "Groq" finds "groq", but an identifier with a capital could never be found.
QString toRawValue(CloudASRCandidate candidate) {
    switch (candidate) {
    case CloudASRCandidate::togetherParakeet:
        return QStringLiteral("together-parakeet");
    case CloudASRCandidate::togetherWhisper:
        return QStringLiteral("together-whisper");
    case CloudASRCandidate::assemblyAI:
        return QStringLiteral("assemblyai");
    case CloudASRCandidate::groq:
        return QStringLiteral("groq");
    }
    Q_UNREACHABLE();
    return {};
}

// Case is the one difference forgiven; spaces are not trimmed, so " groq" gives none.
std::optional<CloudASRCandidate> cloudASRCandidateFromID(const QString& id) {
    return enumFromRawValue(allCloudASRCandidates, id.toLower());
}

QString displayName(CloudASRCandidate candidate) {
    switch (candidate) {
    case CloudASRCandidate::togetherParakeet:
        return togetherLabel + separator + QStringLiteral("Parakeet TDT v3");
    case CloudASRCandidate::togetherWhisper:
        return togetherLabel + separator + QStringLiteral("Whisper Large v3");
    case CloudASRCandidate::assemblyAI:
        return QStringLiteral("AssemblyAI");
    case CloudASRCandidate::groq:
        return QStringLiteral("Groq") + separator + QStringLiteral("Whisper Large v3 Turbo");
    }
    Q_UNREACHABLE();
    return {};
}

QString apiKeyEnvironmentVariable(CloudASRCandidate candidate) {
    switch (candidate) {
    // Both Together candidates use the same account key, so one variable serves the two.
    case CloudASRCandidate::togetherParakeet:
    case CloudASRCandidate::togetherWhisper:
        return QStringLiteral("TOGETHER_API_KEY");
    case CloudASRCandidate::assemblyAI:
        return QStringLiteral("ASSEMBLYAI_API_KEY");
    case CloudASRCandidate::groq:
        return QStringLiteral("GROQ_API_KEY");
    }
    Q_UNREACHABLE();
    return {};
}

QString defaultModel(CloudASRCandidate candidate) {
    switch (candidate) {
    case CloudASRCandidate::togetherParakeet:
        return QStringLiteral("parakeet-tdt-0-6b-v3");
    case CloudASRCandidate::togetherWhisper:
        return QStringLiteral("whisper-large-v3");
    case CloudASRCandidate::assemblyAI:
        // makeEngine does not pass this value on: without an override the AssemblyAI engine
        // receives none.
        return QStringLiteral("best");
    case CloudASRCandidate::groq:
        return QStringLiteral("whisper-large-v3-turbo");
    }
    Q_UNREACHABLE();
    return {};
}

std::unique_ptr<TranscriptionEngine> makeEngine(CloudASRCandidate candidate, const QString& apiKey,
                                                const std::optional<QString>& modelOverride,
                                                const ProviderEndpoints& endpoints,
                                                ProviderHTTPTransport& transport) {
    // An override that is present but empty is kept, since value_or falls back to the default just
    // for an absent one.
    const QString model = modelOverride.value_or(defaultModel(candidate));
    const auto openAICompatible = [&](const QString& endpointURL) {
        return std::make_unique<OpenAICompatibleTranscriptionEngine>(
            apiKey, model, endpointURL, displayName(candidate), std::nullopt,
            candidateTimeoutSeconds, transport);
    };
    switch (candidate) {
    case CloudASRCandidate::togetherParakeet:
    case CloudASRCandidate::togetherWhisper:
        // The path brings its own leading slash, so the host in endpoints must not end with one,
        // or the URL would contain a double slash.
        return openAICompatible(endpoints.together + QStringLiteral("/v1/audio/transcriptions"));
    case CloudASRCandidate::assemblyAI:
        // Without an override the provider's own default model applies.
        return std::make_unique<AssemblyAIEngine>(
            apiKey, modelOverride, endpoints.assemblyAI + QStringLiteral("/v2"),
            assemblyAIPollInterval, assemblyAIMaxPollAttempts, transport);
    case CloudASRCandidate::groq:
        return openAICompatible(endpoints.groq + QStringLiteral("/openai/v1/audio/transcriptions"));
    }
    Q_UNREACHABLE();
    return nullptr;
}

} // namespace velmora
