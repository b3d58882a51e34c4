#pragma once

#include <QString>

#include <optional>

namespace velmora {

// How much a missing anchor phrase matters; stored as its raw value.
enum class TranscriptionQualityAnchorSeverity {
    info,
    warning,
    critical,
};

QString toRawValue(TranscriptionQualityAnchorSeverity severity);
// Exact, case-sensitive match of a raw value; none for any other text.
std::optional<TranscriptionQualityAnchorSeverity>
transcriptionQualityAnchorSeverityFromRawValue(const QString& rawValue);

} // namespace velmora
