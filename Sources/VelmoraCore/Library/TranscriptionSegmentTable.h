#pragma once

#include "VelmoraCore/Engines/TranscriptionSegment.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

namespace velmora {
class SqliteDatabase;
} // namespace velmora

// The statements on the table of the timed segments a record's engine gave
// (a transcribed file's, where subtitles need them), in the engine's order.
// A record's segments go when the record goes (a trigger of the layout).
// Every value is bound; failures throw PlatformError.
namespace velmora::TranscriptionSegmentTable {

// Stores the segments of the record with recordID. A segment whose times
// are not finite numbers has no place on a timeline and is left out.
void insert(const SqliteDatabase& database, const QUuid& recordID,
            const QList<TranscriptionSegment>& segments);

// The stored segments of each of these records, in their order; records
// without segments are left out.
QHash<QUuid, QList<TranscriptionSegment>> fetch(const SqliteDatabase& database,
                                                const QSet<QUuid>& recordIDs);

} // namespace velmora::TranscriptionSegmentTable
