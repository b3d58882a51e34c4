#pragma once

#include "VelmoraCore/Engines/Quality/TranscriptQualityState.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityIssue.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace velmora {

// The quality verdict of a transcript: a state and the findings behind it, in
// the order they were found.
struct TranscriptionQualityReport {
    TranscriptQualityState state = TranscriptQualityState::good;
    QList<TranscriptionQualityIssue> issues;

    bool operator==(const TranscriptionQualityReport&) const = default;

    // State good, no issues: the report of engines without their own analysis.
    static TranscriptionQualityReport good();

    // {"state": raw state, "issues": [issue objects]}.
    QJsonObject toJson() const;
    // Both keys are required; an unknown state, a malformed issue or an
    // unknown issue kind makes the whole read fail.
    static std::optional<TranscriptionQualityReport> fromJson(const QJsonObject& object);
};

} // namespace velmora
