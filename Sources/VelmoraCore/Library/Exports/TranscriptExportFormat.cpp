/*
 * Maps each export format to a short string that serves both as its raw value and as its file
 * extension.
 */
#include "TranscriptExportFormat.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(TranscriptExportFormat format) {
    switch (format) {
    case TranscriptExportFormat::txt:
        return QStringLiteral("txt");
    case TranscriptExportFormat::md:
        return QStringLiteral("md");
    case TranscriptExportFormat::json:
        return QStringLiteral("json");
    case TranscriptExportFormat::srt:
        return QStringLiteral("srt");
    case TranscriptExportFormat::vtt:
        return QStringLiteral("vtt");
    case TranscriptExportFormat::csv:
        return QStringLiteral("csv");
    }
    // The switch has no default, so compilers can warn about an unhandled enumerator. Reaching
    // this point is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

// Searches only allTranscriptExportFormats, so a new format must be added there too.
std::optional<TranscriptExportFormat> transcriptExportFormatFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allTranscriptExportFormats, rawValue);
}

QString fileExtension(TranscriptExportFormat format) {
    return toRawValue(format);
}

} // namespace velmora
