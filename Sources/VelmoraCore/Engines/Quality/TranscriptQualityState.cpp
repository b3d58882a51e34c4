/*
 * Converts quality states to their stored text and back. The switch holds the spellings, and the
 * reverse lookup is given allTranscriptQualityStates, so a new state needs both a case here and an
 * entry in that array.
 */
#include "TranscriptQualityState.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(TranscriptQualityState state) {
    switch (state) {
    case TranscriptQualityState::good:
        return QStringLiteral("good");
    case TranscriptQualityState::reviewRecommended:
        return QStringLiteral("reviewRecommended");
    case TranscriptQualityState::lowConfidence:
        return QStringLiteral("lowConfidence");
    case TranscriptQualityState::likelyBroken:
        return QStringLiteral("likelyBroken");
    case TranscriptQualityState::incompleteCapture:
        return QStringLiteral("incompleteCapture");
    case TranscriptQualityState::partial:
        return QStringLiteral("partial");
    case TranscriptQualityState::processingFailed:
        return QStringLiteral("processingFailed");
    }
    // Each enumerator has returned by now; arriving here with a value outside the enumeration is
    // undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptQualityState> transcriptQualityStateFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allTranscriptQualityStates, rawValue);
}

} // namespace velmora
