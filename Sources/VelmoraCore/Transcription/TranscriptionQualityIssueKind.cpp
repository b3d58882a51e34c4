/*
 * Converts issue kinds to text and back; the reverse lookup compares against toRawValue's output,
 * so the spellings are kept in one place.
 */
#include "TranscriptionQualityIssueKind.h"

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
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionQualityIssueKind>
transcriptionQualityIssueKindFromRawValue(const QString& rawValue) {
    // The comparison is exact: "EmptyTranscript" gives none. A kind absent from this list could be
    // written but not read back.
    for (const auto kind : allTranscriptionQualityIssueKinds) {
        if (toRawValue(kind) == rawValue) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace velmora
