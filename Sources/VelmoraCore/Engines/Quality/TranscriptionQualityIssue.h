#pragma once

#include "VelmoraCore/Engines/Quality/TranscriptionQualityIssueKind.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// One quality finding: what is wrong and the message shown to the user.
struct TranscriptionQualityIssue {
    TranscriptionQualityIssueKind kind = TranscriptionQualityIssueKind::repeatedLoop;
    QString message;

    bool operator==(const TranscriptionQualityIssue&) const = default;

    // {"kind": raw kind, "message": text}.
    QJsonObject toJson() const;
    // Both keys are required, "kind" must be a known raw kind and "message" a
    // string; anything else yields no issue.
    static std::optional<TranscriptionQualityIssue> fromJson(const QJsonObject& object);
};

} // namespace velmora
