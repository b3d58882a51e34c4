/*
 * Lists the kinds of quality problem and declares their conversion to and from stored text.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The kind of problem a quality finding reports.
enum class TranscriptionQualityIssueKind {
    repeatedLoop,
    incompleteCapture,
    emptyTranscript,
};

// Reading text back searches this list, so an enumerator left out here could be written but not
// read.
inline constexpr std::array allTranscriptionQualityIssueKinds{
    TranscriptionQualityIssueKind::repeatedLoop,
    TranscriptionQualityIssueKind::incompleteCapture,
    TranscriptionQualityIssueKind::emptyTranscript,
};

QString toRawValue(TranscriptionQualityIssueKind kind);
std::optional<TranscriptionQualityIssueKind>
transcriptionQualityIssueKindFromRawValue(const QString& rawValue);

} // namespace velmora
