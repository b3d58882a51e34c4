/*
 * Maps export formats to two separate strings: a raw value that can be turned back into the
 * format, and a file extension that has no reverse here. Parsing works from the shared list of
 * formats, so a new format must join that list as well as both switches.
 */
#include "MeetingTranscriptExportFormat.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(MeetingTranscriptExportFormat format) {
    switch (format) {
    case MeetingTranscriptExportFormat::plainText:
        return QStringLiteral("plainText");
    case MeetingTranscriptExportFormat::markdown:
        return QStringLiteral("markdown");
    case MeetingTranscriptExportFormat::json:
        return QStringLiteral("json");
    case MeetingTranscriptExportFormat::subRip:
        return QStringLiteral("subRip");
    case MeetingTranscriptExportFormat::webVTT:
        return QStringLiteral("webVTT");
    }
    // Without a default case, a compiler can warn when a new format has no branch; a value outside
    // the enum makes reaching this line undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

std::optional<MeetingTranscriptExportFormat>
meetingTranscriptExportFormatFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allMeetingTranscriptExportFormats, rawValue);
}

QString fileExtension(MeetingTranscriptExportFormat format) {
    switch (format) {
    case MeetingTranscriptExportFormat::plainText:
        return QStringLiteral("txt");
    case MeetingTranscriptExportFormat::markdown:
        return QStringLiteral("md");
    case MeetingTranscriptExportFormat::json:
        return QStringLiteral("json");
    case MeetingTranscriptExportFormat::subRip:
        return QStringLiteral("srt");
    case MeetingTranscriptExportFormat::webVTT:
        return QStringLiteral("vtt");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
