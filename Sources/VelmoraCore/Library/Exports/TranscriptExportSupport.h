#pragma once

#include "VelmoraCore/Library/Exports/TranscriptExportFormat.h"
#include "VelmoraCore/Library/Exports/TranscriptExportItem.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Renders a selection of library records into one export file. Pure: no
// store, file or window is touched, and every renderer may run on any
// thread. All text is UTF-8 with line feeds, no carriage returns and no byte
// order mark. Dates people read follow the given formatter (the user's
// locale and time zone by default); machine dates, durations and counts
// never depend on a locale.
namespace velmora::TranscriptExportSupport {

// One item per record, in the given order, nothing trimmed or filtered,
// each with the segments kept for it.
QList<TranscriptExportItem>
items(const QList<TranscriptionRecord>& records,
      const QHash<QUuid, QList<TranscriptionSegment>>& segmentsByRecord = {});

// A file-name stem without extension: the application name and the scope,
// each trimmed, split at white space, "/", ":" and "\" with the pieces
// joined by "-", lower-cased, then joined by "-" ("dantrel-export"). An
// application name that leaves nothing becomes "transcript"; an empty scope
// adds nothing.
QString suggestedFilename(const QString& appName, const QString& scope);

// The export file in one format. Markdown is stamped with exportedAt.
// Nothing when the JSON cannot be written or the text holds something UTF-8
// cannot carry (an unpaired surrogate).
std::optional<QByteArray>
data(TranscriptExportFormat format, const QList<TranscriptExportItem>& items,
     const QString& appName, const QDateTime& exportedAt = QDateTime::currentDateTimeUtc(),
     const LocalizedDateFormatter& dates = LocalizedDateFormatter::current());

// What the transcripts workspace reports when data() gives nothing:
// "Dantrel couldn't create the CSV export.".
QString exportFailureMessage(const QString& appName, TranscriptExportFormat format);

// What an export reports when its file cannot be written:
// "Dantrel couldn't save the export: <description>".
QString saveFailureMessage(const QString& appName, const QString& description);

// Each item as "[date] (backend)", its text, then a rule between items.
QString renderText(const QList<TranscriptExportItem>& items,
                   const LocalizedDateFormatter& dates = LocalizedDateFormatter::current());
// A titled document with one section per item and its metadata line.
QString renderMarkdown(const QList<TranscriptExportItem>& items, const QString& appName,
                       const QDateTime& exportedAt,
                       const LocalizedDateFormatter& dates = LocalizedDateFormatter::current());
// A pretty-printed array of one object per item; nothing when a number
// cannot be written as JSON (a duration that is not finite).
std::optional<QByteArray> renderJSONData(const QList<TranscriptExportItem>& items);
// Subtitles with the items placed back to back 0.5 s apart: one cue per
// kept segment of an item whose text still matches its segments (see
// TranscriptSegmentCues), kept within the item's duration, else one cue per
// item over its duration. Blank
// lines inside a text are left out of its cue, where they would end it.
QString renderSRT(const QList<TranscriptExportItem>& items);
QString renderVTT(const QList<TranscriptExportItem>& items);
// A header row and one row per item; text fields are quoted with their
// double quotes doubled.
QString renderCSV(const QList<TranscriptExportItem>& items);

} // namespace velmora::TranscriptExportSupport
