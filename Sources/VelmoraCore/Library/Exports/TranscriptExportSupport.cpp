/*
 * Turns library records into the bytes of one export file. items() copies the records into plain
 * values, and data() picks the renderer for the format and encodes its text as UTF-8, while
 * renderJSONData returns bytes already. Both subtitle renderers share virtualTimeline, which lays
 * separate recordings on one clock, and differ only in framing and escaping. No state is kept
 * between calls, so the output depends on the arguments alone.
 */
#include "TranscriptExportSupport.h"

#include "VelmoraCore/Library/Exports/SubtitleCue.h"
#include "VelmoraCore/Library/Exports/TranscriptSegmentCues.h"
#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"
#include "VelmoraCore/Support/PrettyPrintedJson.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QJsonObject>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velmora::TranscriptExportSupport {

namespace {

const QString lineFeed = QStringLiteral("\n");
// The pause between two items on the subtitle timeline, in seconds.
constexpr double cueGap = 0.5;

bool separatesFilenamePieces(QChar character) {
    return character.isSpace() || character == u'/' || character == u':' || character == u'\\';
}

// Collects runs of other characters and drops empty pieces, so neighbouring separators give a
// single "-": " My App: v2 " becomes "My-App-v2". Text made only of separators gives an empty
// string, which suggestedFilename relies on for its fallback.
QString sanitizeFilenameComponent(const QString& text) {
    QStringList pieces;
    QString piece;
    for (const QChar character : text.trimmed()) {
        if (separatesFilenamePieces(character)) {
            if (!piece.isEmpty()) {
                pieces.append(piece);
                piece.clear();
            }
        } else {
            piece.append(character);
        }
    }
    if (!piece.isEmpty()) {
        pieces.append(piece);
    }
    return pieces.join(QLatin1Char('-'));
}

// printf's "%.1f" in the C locale: one decimal, rounded, a point.
QString oneDecimal(double value) {
    // The largest double has 309 digits before the point, so with sign, point and decimal it needs
    // 312 characters and the conversion cannot run out of room.
    std::array<char, 400> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 1);
    return QString::fromLatin1(text.data(), written.ptr - text.data());
}

// ISO 8601 in UTC with whole seconds: 2026-12-15T11:50:19Z.
QString machineDate(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODate);
}

// The width is a minimum, not a limit: 7 at width 2 gives "07", while 100 hours stay "100".
QString paddedNumber(qint64 value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Seconds truncated toward zero; a value that is not a number reads as 0 and
// one past the 64-bit range as its nearest end.
qint64 truncatedSeconds(double seconds) {
    // Must come first: comparisons with NaN are false, so it would pass both range tests and reach
    // the cast, which is undefined for it.
    if (std::isnan(seconds)) {
        return 0;
    }
    // The largest qint64 has no exact double, but 2^63 does. It is the first value too large,
    // hence ">=" above; -2^63 itself still fits, hence the strict "<" below.
    constexpr double firstOutOfRange = 9223372036854775808.0; // 2^63
    if (seconds >= firstOutOfRange) {
        return std::numeric_limits<qint64>::max();
    }
    if (seconds < -firstOutOfRange) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(seconds);
}

// HH:MM:SS, the separator and the milliseconds, each truncated, not
// rounded: 2.3 s reads 00:00:02,299, since the double nearest 2.3 lies just
// below it.
QString subtitleTimestamp(double seconds, QChar separator) {
    // 3725.5 s gives a total of 3725, so 1 hour, (3725 - 3600) / 60 = 2 minutes, 3725 % 60 = 5
    // seconds and 500 milliseconds: 01:02:05,500 with a comma as separator.
    const qint64 total = truncatedSeconds(seconds);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total - hours * 3600) / 60;
    const qint64 wholeSeconds = total % 60;
    // Infinity minus itself is NaN, which must not reach the integer cast below, so values that
    // are not finite get a fraction of 0.
    const double fraction = std::isfinite(seconds) ? seconds - std::trunc(seconds) : 0.0;
    const qint64 milliseconds = static_cast<qint64>(fraction * 1000.0);
    return paddedNumber(hours, 2) + QLatin1Char(':') + paddedNumber(minutes, 2) + QLatin1Char(':') +
           paddedNumber(wholeSeconds, 2) + separator + paddedNumber(milliseconds, 3);
}

// The items back to back in the given order with a short gap between
// them. An item whose kept segments still match its text is one cue per
// segment at the segment's time, within the item's audio (a decoder may
// time its last segment past the end of the audio); any other is one cue
// over its duration.
QList<SubtitleCue> virtualTimeline(const QList<TranscriptExportItem>& items) {
    QList<SubtitleCue> cues;
    cues.reserve(items.size());
    // Where the current item begins on the shared clock. Two items of 10 s and 5 s without usable
    // segments become cues at 0 to 10 and 10.5 to 15.5.
    double start = 0.0;
    for (const TranscriptExportItem& item : items) {
        double end = start + item.duration;
        if (const auto segmented = TranscriptSegmentCues::cues(item.text, item.segments)) {
            // Segment times count from the start of their own item. In a 10 s item a segment from
            // 9.2 to 10.4 is cut to end at 10. Without a positive duration there is no range to
            // clamp to, and std::clamp requires its low bound not to exceed the high one, so the
            // times pass unchanged.
            const auto withinAudio = [&item](double time) {
                return item.duration > 0.0 ? std::clamp(time, 0.0, item.duration) : time;
            };
            for (const SubtitleCue& cue : *segmented) {
                cues.append(
                    {start + withinAudio(cue.start), start + withinAudio(cue.end), cue.text});
                // Matters for an item without a positive duration: if its last segment ends at 4
                // s, the next item starts 4.5 s after this one did instead of overlapping it.
                end = std::max(end, cues.back().end);
            }
        } else {
            cues.append(SubtitleCue::make(start, end, item.text));
        }
        start = end + cueGap;
    }
    return cues;
}

QString timing(const SubtitleCue& cue, QChar separator) {
    return subtitleTimestamp(cue.start, separator) + QStringLiteral(" --> ") +
           subtitleTimestamp(cue.end, separator) + lineFeed;
}

// Quoting every text field lets commas and line feeds inside it stay as they are; a reader takes
// them as part of the field.
QString csvQuoted(const QString& field) {
    QString escaped = field;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Language and model appear only when the record has them, so the number of parts varies between
// items.
QString markdownMetadataLine(const TranscriptExportItem& item) {
    QString line = QStringLiteral("**Backend:** ") + item.backend;
    if (item.language) {
        line +=
            QStringLiteral(" | **Language:** ") + UnicodeTextSupport::uppercased(*item.language);
    }
    if (item.modelName) {
        line += QStringLiteral(" | **Model:** ") + *item.modelName;
    }
    line += QStringLiteral(" | **Duration:** ") + oneDecimal(item.duration) + QLatin1Char('s');
    line += QStringLiteral(" | **Words:** ") + QString::number(item.wordCount);
    return line;
}

// QJsonObject keeps its keys sorted, so the order written here does not carry over to the object.
QJsonObject jsonObject(const TranscriptExportItem& item) {
    QJsonObject object{
        {QStringLiteral("id"), MeetingJsonSupport::uuidString(item.id)},
        {QStringLiteral("text"), item.text},
        {QStringLiteral("duration"), item.duration},
        {QStringLiteral("createdAt"), machineDate(item.createdAt)},
        {QStringLiteral("backend"), item.backend},
        {QStringLiteral("wordCount"), item.wordCount},
    };
    MeetingJsonSupport::insertOptional(object, QStringLiteral("language"), item.language);
    MeetingJsonSupport::insertOptional(object, QStringLiteral("modelName"), item.modelName);
    return object;
}

// The whole text as UTF-8, or nothing when some of it cannot be encoded.
std::optional<QByteArray> utf8(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    // The encoder converts when its result is stored in the QByteArray, so the type must stay
    // spelled out: with auto, hasError() would be asked before any text was read.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

QList<TranscriptExportItem>
items(const QList<TranscriptionRecord>& records,
      const QHash<QUuid, QList<TranscriptionSegment>>& segmentsByRecord) {
    QList<TranscriptExportItem> result;
    result.reserve(records.size());
    for (const TranscriptionRecord& record : records) {
        // value() gives an empty list for a record that has no entry, which leaves its item
        // without segments.
        result.append(TranscriptExportItem{record.id, record.text, record.language, record.duration,
                                           record.createdAt, record.backend, record.modelName,
                                           record.wordCount, segmentsByRecord.value(record.id)});
    }
    return result;
}

QString suggestedFilename(const QString& appName, const QString& scope) {
    QString base = UnicodeTextSupport::lowercased(sanitizeFilenameComponent(appName));
    // Tested after sanitizing, so a name such as "///" also falls back: with the scope "Last Week"
    // the result is "transcript-last-week".
    if (base.isEmpty()) {
        base = QStringLiteral("transcript");
    }
    const QString suffix = UnicodeTextSupport::lowercased(sanitizeFilenameComponent(scope));
    return suffix.isEmpty() ? base : base + QLatin1Char('-') + suffix;
}

// The application name and exportedAt reach only the Markdown renderer, and the date formatter
// only plain text and Markdown; the other formats depend on the items alone.
std::optional<QByteArray> data(TranscriptExportFormat format,
                               const QList<TranscriptExportItem>& items, const QString& appName,
                               const QDateTime& exportedAt, const LocalizedDateFormatter& dates) {
    switch (format) {
    case TranscriptExportFormat::txt:
        return utf8(renderText(items, dates));
    case TranscriptExportFormat::md:
        return utf8(renderMarkdown(items, appName, exportedAt, dates));
    case TranscriptExportFormat::json:
        return renderJSONData(items);
    case TranscriptExportFormat::srt:
        return utf8(renderSRT(items));
    case TranscriptExportFormat::vtt:
        return utf8(renderVTT(items));
    case TranscriptExportFormat::csv:
        return utf8(renderCSV(items));
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

QString exportFailureMessage(const QString& appName, TranscriptExportFormat format) {
    return appName + QStringLiteral(" couldn't create the ") + fileExtension(format).toUpper() +
           QStringLiteral(" export.");
}

QString saveFailureMessage(const QString& appName, const QString& description) {
    return appName + QStringLiteral(" couldn't save the export: ") + description;
}

QString renderText(const QList<TranscriptExportItem>& items, const LocalizedDateFormatter& dates) {
    QStringList entries;
    entries.reserve(items.size());
    for (const TranscriptExportItem& item : items) {
        // Each entry ends with a line feed and the joining text starts with one, which leaves a
        // blank line on both sides of the rule. No rule follows the last entry.
        entries.append(QLatin1Char('[') + dates.abbreviatedDateShortTime(item.createdAt) +
                       QStringLiteral("] (") + item.backend + QStringLiteral(")\n") + item.text +
                       lineFeed);
    }
    return entries.join(QStringLiteral("\n---\n\n"));
}

QString renderMarkdown(const QList<TranscriptExportItem>& items, const QString& appName,
                       const QDateTime& exportedAt, const LocalizedDateFormatter& dates) {
    QString markdown = QStringLiteral("# ") + appName + QStringLiteral(" Transcriptions\n\n") +
                       QStringLiteral("Exported: ") + dates.longDateShortTime(exportedAt) +
                       QStringLiteral("\n\n---\n\n");
    for (const TranscriptExportItem& item : items) {
        markdown += QStringLiteral("## ") + dates.abbreviatedDateShortTime(item.createdAt) +
                    QStringLiteral("\n\n");
        markdown += markdownMetadataLine(item) + QStringLiteral("\n\n");
        // The blank line after the text is needed: Markdown reads "---" directly under a paragraph
        // as marking a heading, not as a rule.
        markdown += item.text + QStringLiteral("\n\n");
        markdown += QStringLiteral("---\n\n");
    }
    return markdown;
}

std::optional<QByteArray> renderJSONData(const QList<TranscriptExportItem>& items) {
    // The general path would write an empty line between the brackets for an empty list.
    if (items.isEmpty()) {
        return QByteArray("[]");
    }
    QStringList elements;
    elements.reserve(items.size());
    try {
        // JSON strings hold line breaks as escapes, so indenting after each line feed shifts only
        // the layout and never alters a text.
        for (const TranscriptExportItem& item : items) {
            // One level deeper than the object renders on its own.
            elements.append(QStringLiteral("  ") +
                            PrettyPrintedJson::render(jsonObject(item))
                                .replace(QLatin1Char('\n'), QStringLiteral("\n  ")));
        }
    } catch (const std::invalid_argument&) {
        // One item that cannot be written gives up the whole export; no shortened array is
        // returned.
        return std::nullopt;
    }
    return utf8(QStringLiteral("[\n") + elements.join(QStringLiteral(",\n")) +
                QStringLiteral("\n]"));
}

QString renderSRT(const QList<TranscriptExportItem>& items) {
    QString subtitles;
    // Counts cues, not items, from 1 through the whole file, since one item may yield several
    // cues.
    qsizetype number = 0;
    for (const SubtitleCue& cue : virtualTimeline(items)) {
        subtitles += QString::number(++number) + lineFeed + timing(cue, u',') + cue.subRipText() +
                     QStringLiteral("\n\n");
    }
    return subtitles;
}

QString renderVTT(const QList<TranscriptExportItem>& items) {
    // WebVTT requires this signature at the start and a blank line before the first cue. Cue
    // identifiers are optional there, so none are written.
    QString subtitles = QStringLiteral("WEBVTT\n\n");
    for (const SubtitleCue& cue : virtualTimeline(items)) {
        subtitles += timing(cue, u'.') + cue.webVTTText() + QStringLiteral("\n\n");
    }
    return subtitles;
}

QString renderCSV(const QList<TranscriptExportItem>& items) {
    // The column order must match the field list below. Duration and word count go unquoted
    // because neither can contain a comma: oneDecimal writes a point in every locale.
    QString csv = QStringLiteral("Date,Backend,Language,Model,Duration,Words,Text\n");
    for (const TranscriptExportItem& item : items) {
        const QStringList fields{
            csvQuoted(machineDate(item.createdAt)),
            csvQuoted(item.backend),
            csvQuoted(item.language.value_or(QString())),
            csvQuoted(item.modelName.value_or(QString())),
            oneDecimal(item.duration),
            QString::number(item.wordCount),
            csvQuoted(item.text),
        };
        csv += fields.join(QLatin1Char(',')) + lineFeed;
    }
    return csv;
}

} // namespace velmora::TranscriptExportSupport
