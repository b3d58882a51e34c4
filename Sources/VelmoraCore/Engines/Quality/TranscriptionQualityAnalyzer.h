#pragma once

#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"

#include <QString>

#include <optional>

// Judges a finished transcript: an empty result after clean-up, or a decoder
// loop in the raw text (the same sentence three times in a row, a phrase four
// times in a row, or a phrase that keeps coming back with words in between).
namespace velmora::TranscriptionQualityAnalyzer {

inline constexpr char emptyTranscriptMessage[] =
    "The transcription backend returned no usable speech.";
inline constexpr char repeatedLoopMessagePrefix[] = "Repeated transcript loop detected: ";

// Pure; safe from any thread. language and duration are accepted for the
// callers' convenience and do not change the verdict.
TranscriptionQualityReport analyze(const QString& rawText, const QString& processedText,
                                   const std::optional<QString>& language, double duration);

// State incompleteCapture with one incompleteCapture issue carrying message.
TranscriptionQualityReport incompleteCapture(const QString& message);

} // namespace velmora::TranscriptionQualityAnalyzer
