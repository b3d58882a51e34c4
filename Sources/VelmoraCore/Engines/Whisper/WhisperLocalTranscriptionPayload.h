#pragma once

#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"
#include "VelmoraCore/Engines/TranscriptionSegment.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// What one decoding path of the local Whisper engine made of a file's samples.
struct WhisperLocalTranscriptionPayload {
    // Trimmed, with decoder loops pruned.
    QString text;
    std::optional<QString> detectedLanguage;
    TranscriptionQualityReport qualityReport = TranscriptionQualityReport::good();
    // Times in seconds from the start of the file.
    QList<TranscriptionSegment> segments;

    bool operator==(const WhisperLocalTranscriptionPayload&) const = default;
};

} // namespace velmora
