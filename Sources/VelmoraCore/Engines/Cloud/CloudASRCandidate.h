#pragma once

#include "VelmoraCore/Providers/ProviderEndpoints.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace velmora {

class ProviderHTTPTransport;
class TranscriptionEngine;

// Cloud recognizers beyond the built-in providers, each with its label, the
// environment variable that holds its key (reading it is the caller's
// business), its default model and the engine that speaks to it. The raw
// value is the candidate's identifier.
enum class CloudASRCandidate {
    togetherParakeet,
    togetherWhisper,
    assemblyAI,
    groq,
};

// In declaration order.
inline constexpr std::array allCloudASRCandidates{
    CloudASRCandidate::togetherParakeet,
    CloudASRCandidate::togetherWhisper,
    CloudASRCandidate::assemblyAI,
    CloudASRCandidate::groq,
};

// "together-parakeet", "together-whisper", "assemblyai", "groq".
QString toRawValue(CloudASRCandidate candidate);
// The candidate whose raw value is id after lower-casing, or none.
std::optional<CloudASRCandidate> cloudASRCandidateFromID(const QString& id);

QString displayName(CloudASRCandidate candidate);
QString apiKeyEnvironmentVariable(CloudASRCandidate candidate);
QString defaultModel(CloudASRCandidate candidate);

// The candidate's engine with the key unchanged: OpenAICompatible with the
// override as model (even when empty) or else the default model, the display
// name as provider name, no size limit and 300 s; for assemblyAI an
// AssemblyAIEngine whose speech model is the override alone, polling every
// 2 s at most 300 times. Hosts come from endpoints; transport carries the
// requests and must outlive the engine.
std::unique_ptr<TranscriptionEngine> makeEngine(CloudASRCandidate candidate, const QString& apiKey,
                                                const std::optional<QString>& modelOverride,
                                                const ProviderEndpoints& endpoints,
                                                ProviderHTTPTransport& transport);

} // namespace velmora
