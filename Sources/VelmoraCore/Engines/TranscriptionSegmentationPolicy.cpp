/*
 * Maps policies to stored text and back; the reverse lookup searches the list of all policies
 * through toRawValue, so a new policy needs both a case here and an entry in that list.
 */
#include "TranscriptionSegmentationPolicy.h"

namespace velmora {

QString toRawValue(TranscriptionSegmentationPolicy policy) {
    switch (policy) {
    case TranscriptionSegmentationPolicy::current:
        return QStringLiteral("current");
    case TranscriptionSegmentationPolicy::speechAwareVAD:
        return QStringLiteral("speechAwareVAD");
    }
    // A value outside the enum is undefined behaviour here, not an empty string.
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionSegmentationPolicy>
transcriptionSegmentationPolicyFromRawValue(const QString& rawValue) {
    for (const auto policy : allTranscriptionSegmentationPolicies) {
        if (toRawValue(policy) == rawValue) {
            return policy;
        }
    }
    return std::nullopt;
}

} // namespace velmora
