#pragma once

#include "VelmoraCore/Benchmark/TranscriptionQualityAnchorSeverity.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

// A phrase a good transcript of a fixture must contain, with its severity.
struct TranscriptionQualityAnchor {
    QString text;
    TranscriptionQualityAnchorSeverity severity = TranscriptionQualityAnchorSeverity::info;

    bool operator==(const TranscriptionQualityAnchor&) const = default;

    // {"text": ..., "severity": raw value}.
    QJsonObject toJson() const;
    // Both keys required; an unknown severity fails. Throws JsonReadError
    // naming the member under path.
    static TranscriptionQualityAnchor fromJson(const QJsonValue& value, const QString& path);
};

} // namespace velmora
