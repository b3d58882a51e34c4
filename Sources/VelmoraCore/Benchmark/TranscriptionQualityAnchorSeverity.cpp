/*
 * Converts severities to their stored texts and back.
 */
#include "TranscriptionQualityAnchorSeverity.h"

#include "VelmoraCore/Support/RawValueSupport.h"

#include <array>

namespace velmora {

QString toRawValue(TranscriptionQualityAnchorSeverity severity) {
    switch (severity) {
    case TranscriptionQualityAnchorSeverity::info:
        return QStringLiteral("info");
    case TranscriptionQualityAnchorSeverity::warning:
        return QStringLiteral("warning");
    case TranscriptionQualityAnchorSeverity::critical:
        return QStringLiteral("critical");
    }
    // Promises the compiler that this point is not reached, so a value cast from outside the
    // enumerators must not be passed in.
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionQualityAnchorSeverity>
transcriptionQualityAnchorSeverityFromRawValue(const QString& rawValue) {
    // The lookup is given just these candidates, so a new severity belongs here as well as in the
    // switch above.
    static constexpr std::array allCases{
        TranscriptionQualityAnchorSeverity::info,
        TranscriptionQualityAnchorSeverity::warning,
        TranscriptionQualityAnchorSeverity::critical,
    };
    return enumFromRawValue(allCases, rawValue);
}

} // namespace velmora
