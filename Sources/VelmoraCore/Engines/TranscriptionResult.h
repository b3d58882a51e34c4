#pragma once

#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"
#include "VelmoraCore/Engines/TranscriptionSegment.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// What an engine returns for one audio file.
struct TranscriptionResult {
    // The transcript as the engine produced it, before any clean-up.
    QString text;
    // The language code the engine reports for the audio (detected or used);
    // absent when the engine does not report one.
    std::optional<QString> language;
    // The language code the caller asked for; absent means automatic
    // detection was requested.
    std::optional<QString> requestedLanguage;
    // Length of the transcribed audio in seconds, as the engine reports it.
    double duration = 0.0;
    // Timed pieces, when the engine provides timing.
    std::optional<QList<TranscriptionSegment>> segments;
    // Engines without a quality analysis of their own return the good report.
    TranscriptionQualityReport qualityReport = TranscriptionQualityReport::good();

    TranscriptionResult() = default;
    // Arguments in the order engines usually know them, which differs from
    // the order of the fields.
    TranscriptionResult(
        QString text, std::optional<QString> language, double duration,
        std::optional<QString> requestedLanguage = std::nullopt,
        std::optional<QList<TranscriptionSegment>> segments = std::nullopt,
        TranscriptionQualityReport qualityReport = TranscriptionQualityReport::good());

    // The language the engine reports; a synonym of language.
    const std::optional<QString>& detectedLanguage() const { return language; }

    bool operator==(const TranscriptionResult&) const = default;
};

} // namespace velmora
