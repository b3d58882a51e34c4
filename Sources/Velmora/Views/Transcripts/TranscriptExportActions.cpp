/*
 * Fills a menu with one entry for each member of allTranscriptExportFormats, in that order, and
 * hands the chosen format to the caller's closure.
 */
#include "TranscriptExportActions.h"

#include <QMenu>

namespace velmora {
namespace {

QString title(TranscriptExportFormat format) {
    switch (format) {
    case TranscriptExportFormat::txt:
        return QStringLiteral("Text (.txt)\u2026");
    case TranscriptExportFormat::md:
        return QStringLiteral("Markdown (.md)\u2026");
    case TranscriptExportFormat::json:
        return QStringLiteral("JSON (.json)\u2026");
    case TranscriptExportFormat::srt:
        return QStringLiteral("Subtitles (.srt)\u2026");
    case TranscriptExportFormat::vtt:
        return QStringLiteral("WebVTT (.vtt)\u2026");
    case TranscriptExportFormat::csv:
        break;
    }
    // csv leaves the switch to end here, so the function has a return on its last line.
    return QStringLiteral("CSV (.csv)\u2026");
}

} // namespace

void addTranscriptExportActions(QMenu& menu, QObject& context,
                                std::function<void(TranscriptExportFormat)> onExport) {
    for (const TranscriptExportFormat format : allTranscriptExportFormats) {
        // Each entry captures its own copies of onExport and format, so it still works after this
        // function has returned.
        menu.addAction(title(format), &context, [onExport, format] { onExport(format); });
    }
}

} // namespace velmora
