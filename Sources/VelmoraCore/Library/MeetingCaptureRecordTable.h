#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {
class SqliteDatabase;
} // namespace velmora

// The statements on the meeting records table. Each keeps the folded copy
// of the record's searchable text beside it. Every value is bound; failures
// throw PlatformError.
namespace velmora::MeetingCaptureRecordTable {

void insert(const SqliteDatabase& database, const MeetingCaptureRecord& record);
// Rewrites the stored row of record.id.
void update(const SqliteDatabase& database, const MeetingCaptureRecord& record);
void remove(const SqliteDatabase& database, const QUuid& id);

// Every meeting, newest createdAt first (the later insert first among equal
// times), narrowed to those whose searchable text contains query (case and
// accents ignored) when the query is not empty.
QList<MeetingCaptureRecord> fetch(const SqliteDatabase& database, const QString& query);
std::optional<MeetingCaptureRecord> fetchOne(const SqliteDatabase& database, const QUuid& id);

} // namespace velmora::MeetingCaptureRecordTable
