/*
 * Converts the re-run policy to and from its stored text.
 */
#include "TranscriptionReprocessBackendPolicy.h"

namespace velmora {

QString toRawValue(TranscriptionReprocessBackendPolicy policy) {
    switch (policy) {
    case TranscriptionReprocessBackendPolicy::localOnly:
        return QStringLiteral("localOnly");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionReprocessBackendPolicy>
transcriptionReprocessBackendPolicyFromRawValue(const QString& rawValue) {
    // Comparing with toRawValue keeps each spelling in one place; a new policy needs both a switch
    // case and an entry in the array.
    for (const auto policy : allTranscriptionReprocessBackendPolicies) {
        if (toRawValue(policy) == rawValue) {
            return policy;
        }
    }
    return std::nullopt;
}

} // namespace velmora
