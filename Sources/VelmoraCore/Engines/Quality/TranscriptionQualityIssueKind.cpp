/*
 * Maps each issue kind to its stored text and back, the way back going through the list of all
 * kinds.
 */
#include "TranscriptionQualityIssueKind.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(TranscriptionQualityIssueKind kind) {
    switch (kind) {
    case TranscriptionQualityIssueKind::repeatedLoop:
        return QStringLiteral("repeatedLoop");
    case TranscriptionQualityIssueKind::incompleteCapture:
        return QStringLiteral("incompleteCapture");
    case TranscriptionQualityIssueKind::emptyTranscript:
        return QStringLiteral("emptyTranscript");
    }
    // Reached only by a value outside the enum, which is undefined behaviour in release builds.
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionQualityIssueKind>
transcriptionQualityIssueKindFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allTranscriptionQualityIssueKinds, rawValue);
}

} // namespace velmora
