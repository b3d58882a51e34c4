#pragma once

#include "VelmoraCore/Engines/Import/TranscriptionImportAudioDiagnostics.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptSegment.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// A file turned into a cleaned transcript, with what was learnt about it on
// the way.
struct AudioFileTranscriptionOutput {
    // After the text processor.
    QString text{};
    // The engine's text before processing.
    QString rawText{};
    // The engine's language, else the run's requested language.
    std::optional<QString> language{};
    // Seconds: the inspected duration, else the validated one, else the
    // engine's, else 0.
    double duration = 0.0;
    // What the retention operation returned; absent without a managed copy.
    std::optional<QString> retainedAudioIdentifier{};
    QString backendDisplayName{};
    std::optional<QString> modelName{};
    // The import report's audio value, else the inspected diagnostics.
    TranscriptionImportAudioDiagnostics importDiagnostics{};
    TranscriptionQualityReport qualityReport{};
    QList<TranscriptionReprocessRecommendation> reprocessRecommendations{};
    // The profile the caller passed, unchanged.
    std::optional<TranscriptionReprocessProfile> appliedReprocessProfile{};
    QList<MeetingTranscriptSegment> segments{};

    bool operator==(const AudioFileTranscriptionOutput&) const = default;
};

} // namespace velmora
