/*
 * Turns an export format into the data of a save panel and opens the panel with it. request()
 * works out the proposed file name, the name filter and the default suffix without showing
 * anything; present() only passes a finished request on, so a caller can use or replace either
 * step alone. The user's answer goes to the completion given to present().
 */
#include "TranscriptExportSavePanel.h"

#include "Velmora/Views/ExportFileTypeName.h"
#include "Velmora/Views/SaveFilePanel.h"
#include "VelmoraCore/Library/Exports/TranscriptExportSupport.h"

namespace velmora {

namespace {

// Subtitles are named as the desktop names them, so the filter says what
// the file is; Markdown is plain text to read.
QString contentTypeName(TranscriptExportFormat format) {
    switch (format) {
    case TranscriptExportFormat::json:
        return QStringLiteral("JSON");
    case TranscriptExportFormat::csv:
        return QStringLiteral("Comma-separated values");
    case TranscriptExportFormat::srt:
        return exportFileTypeName(fileExtension(format), QStringLiteral("SubRip subtitles"));
    case TranscriptExportFormat::vtt:
        return exportFileTypeName(fileExtension(format), QStringLiteral("WebVTT subtitles"));
    case TranscriptExportFormat::txt:
    case TranscriptExportFormat::md:
        break;
    }
    // Shared by txt and md, which differ in the extension alone: with "md" the filter reads "Plain
    // text (*.md)".
    return QStringLiteral("Plain text");
}

} // namespace

TranscriptExportSavePanel::Request TranscriptExportSavePanel::request(TranscriptExportFormat format,
                                                                      const QString& appName) {
    // One extension feeds the file name, the filter and the default suffix, so the three cannot
    // disagree. With "json" the name ends in ".json" and the filter is "JSON (*.json)".
    const QString extension = fileExtension(format);
    return Request{
        .fileName = TranscriptExportSupport::suggestedFilename(appName, QStringLiteral("export")) +
                    u'.' + extension,
        .nameFilter = QStringLiteral("%1 (*.%2)").arg(contentTypeName(format), extension),
        .defaultSuffix = extension,
    };
}

void TranscriptExportSavePanel::present(QWidget& parent, const Request& request,
                                        Completion completion) {
    openSaveFilePanel(parent,
                      {.objectName = QStringLiteral("exportSavePanel"),
                       .title = QString(),
                       .fileName = request.fileName,
                       .nameFilter = request.nameFilter,
                       .defaultSuffix = request.defaultSuffix},
                      std::move(completion));
}

} // namespace velmora
