#pragma once

#include "VelmoraCore/Library/Records/VelmoraSchemaV1.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {
class SqliteDatabase;
} // namespace velmora

// How a library store file reaches the current layout. The schema history
// holds one schema, VelmoraSchemaV1, and no stage between schemas. On disk
// the layout version is PRAGMA user_version: 0 is a file without the
// library's tables, 1 the tables of VelmoraSchemaV1, 2 the same tables with
// a search index over the meetings' folded text as well, 3 with a table of
// the records' timed segments beside them.
namespace velmora::VelmoraMigrationPlan {

// A step from one schema to the next.
struct MigrationStage {
    VelmoraSchemaV1::SchemaVersion from;
    VelmoraSchemaV1::SchemaVersion to;

    bool operator==(const MigrationStage&) const = default;
};

// [VelmoraSchemaV1 1.0.0].
QList<VelmoraSchemaV1::SchemaVersion> schemas();
// Empty.
QList<MigrationStage> stages();

// The layout version this program writes.
inline constexpr int currentStoreVersion = 3;

// Table and column names. Each model's table has its attributes as
// columns, plus "rowKey" (the row's own integer key, which its search index
// refers to) and the folded copy of its searchable text.
inline constexpr char transcriptionRecordTable[] = "TranscriptionRecord";
inline constexpr char transcriptionSearchIndex[] = "TranscriptionRecordSearchIndex";
inline constexpr char transcriptionFoldedTextColumn[] = "textFolded";
inline constexpr char meetingRecordTable[] = "MeetingCaptureRecord";
inline constexpr char meetingFoldedTextColumn[] = "searchableTextFolded";
inline constexpr char meetingSearchIndex[] = "MeetingCaptureRecordSearchIndex";
// The timed segments of transcription records: the record's id, the
// segment's place among them, its times in seconds and its text. Not an
// attribute of the record: only its subtitles read them.
inline constexpr char transcriptionSegmentTable[] = "TranscriptionRecordSegment";

// The columns a table of the current layout must have, in order.
QStringList expectedColumns(const QString& table);

// Brings the store from its layout version up to currentStoreVersion, each
// step and the new version in one transaction. A store already current is
// left as it is. Throws PlatformError (domain "LibraryStore") for a version
// newer than this program knows, or the SQLite error of a failed step.
void migrate(SqliteDatabase& database);

} // namespace velmora::VelmoraMigrationPlan
