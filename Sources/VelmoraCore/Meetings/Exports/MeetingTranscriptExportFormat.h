#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The file formats one meeting exports to.
enum class MeetingTranscriptExportFormat {
    plainText,
    markdown,
    json,
    subRip,
    webVTT,
};

inline constexpr std::array allMeetingTranscriptExportFormats{
    MeetingTranscriptExportFormat::plainText, MeetingTranscriptExportFormat::markdown,
    MeetingTranscriptExportFormat::json,      MeetingTranscriptExportFormat::subRip,
    MeetingTranscriptExportFormat::webVTT,
};

QString toRawValue(MeetingTranscriptExportFormat format);
// Matches the raw values exactly (case-sensitive, no trimming).
std::optional<MeetingTranscriptExportFormat>
meetingTranscriptExportFormatFromRawValue(const QString& rawValue);

// "txt", "md", "json", "srt", "vtt": the file name extension, without the dot.
QString fileExtension(MeetingTranscriptExportFormat format);

} // namespace velmora
