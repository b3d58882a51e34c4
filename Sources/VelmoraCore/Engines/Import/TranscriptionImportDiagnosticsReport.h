#pragma once

#include "VelmoraCore/Engines/Import/TranscriptionImportAudioDiagnostics.h"
#include "VelmoraCore/Engines/Quality/TranscriptQualityState.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityIssue.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// What is known about one imported file around its transcription: the audio
// measurements, how much of it sounds like speech, the transcript's quality
// verdict, the reprocess profiles worth trying and notes for the operator.
// Travels in memory; nothing writes it to a file.
struct TranscriptionImportDiagnosticsReport {
    // Last path component of the imported file.
    QString sourceFileName{};
    // With the speech-coverage warning added when it applies.
    TranscriptionImportAudioDiagnostics audio{};
    // Chunks of the speech-aware chunk plan.
    qint64 speechRegionCount = 0;
    // Their summed length in seconds.
    double speechDurationSeconds = 0.0;
    // Speech duration / file duration, at most 1; 0 without a positive
    // file duration.
    double speechCoverageRatio = 0.0;
    TranscriptQualityState qualityState = TranscriptQualityState::good;
    QList<TranscriptionQualityIssue> qualityIssues{};
    // Profile id of each reprocess recommendation, in the planner's order.
    QStringList reprocessProfileIDs{};
    QStringList notes{};

    bool operator==(const TranscriptionImportDiagnosticsReport&) const = default;

    // An object keyed by the field names; audio in its own JSON form, the
    // quality state as its raw value, each issue as {"kind", "message"}.
    QJsonObject toJson() const;
    // Every key is required; anything malformed makes the whole read fail.
    static std::optional<TranscriptionImportDiagnosticsReport> fromJson(const QJsonObject& object);

    // The JSON pretty-printed with sorted keys (see PrettyPrintedJson).
    // Throws std::invalid_argument when a number is not finite.
    QString renderJSON() const;
};

} // namespace velmora
