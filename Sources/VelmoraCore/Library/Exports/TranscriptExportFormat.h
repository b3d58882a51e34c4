#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The file formats library records export to. Callers label their menu
// entries themselves; the format has no display name.
enum class TranscriptExportFormat {
    txt,
    md,
    json,
    srt,
    vtt,
    csv,
};

inline constexpr std::array allTranscriptExportFormats{
    TranscriptExportFormat::txt, TranscriptExportFormat::md,  TranscriptExportFormat::json,
    TranscriptExportFormat::srt, TranscriptExportFormat::vtt, TranscriptExportFormat::csv,
};

QString toRawValue(TranscriptExportFormat format);
// Matches the raw values exactly (case-sensitive, no trimming).
std::optional<TranscriptExportFormat> transcriptExportFormatFromRawValue(const QString& rawValue);

// The file name extension, without the dot; always the raw value.
QString fileExtension(TranscriptExportFormat format);

} // namespace velmora
