#pragma once

#include "VelmoraCore/Engines/Import/TranscriptionImportAudioDiagnostics.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"

#include <QList>
#include <QString>

#include <optional>

// Suggests local re-runs for an import that came out badly: speech-aware
// segmentation with a reset decoder context on the current mix after a loop or
// long silences, and on each stereo channel alone when the channels differ.
namespace velmora::TranscriptionReprocessPlanner {

// Ordered, without two recommendations of the same profile id; empty when no
// re-run is suggested. Reads only the report's issues (not its state) and the
// diagnostics' channel count and warnings. Pure.
QList<TranscriptionReprocessRecommendation>
recommendations(const TranscriptionQualityReport& qualityReport,
                const TranscriptionImportAudioDiagnostics& importDiagnostics,
                const std::optional<QString>& requestedLanguage);

} // namespace velmora::TranscriptionReprocessPlanner
