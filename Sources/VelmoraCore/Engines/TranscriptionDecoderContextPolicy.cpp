/*
 * Converts the decoder context policy to its stored text and back; parsing compares against
 * toRawValue, so both directions share one spelling.
 */
#include "TranscriptionDecoderContextPolicy.h"

namespace velmora {

QString toRawValue(TranscriptionDecoderContextPolicy policy) {
    switch (policy) {
    case TranscriptionDecoderContextPolicy::backendDefault:
        return QStringLiteral("backendDefault");
    case TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions:
        return QStringLiteral("resetBetweenSpeechRegions");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionDecoderContextPolicy>
transcriptionDecoderContextPolicyFromRawValue(const QString& rawValue) {
    // A policy absent from this array could be written but not read back.
    for (const auto policy : allTranscriptionDecoderContextPolicies) {
        if (toRawValue(policy) == rawValue) {
            return policy;
        }
    }
    return std::nullopt;
}

} // namespace velmora
