#pragma once

#include "VelmoraCore/Library/Records/TranscriptionRecord.h"

#include <QUuid>

namespace velmora {

// What the library's list holds of each record at all times: what its
// filters, day groups and statistics read. The rest of the record is read
// from the store when it is needed.
struct TranscriptionRecordListEntry {
    QUuid id;
    // createdAt as milliseconds since the epoch.
    qint64 createdAtMSecs = 0;
    double duration = 0.0;
    qint64 wordCount = 0;
    bool isFavorite = false;

    static TranscriptionRecordListEntry of(const TranscriptionRecord& record) {
        return {record.id, record.createdAt.toMSecsSinceEpoch(), record.duration, record.wordCount,
                record.isFavorite};
    }

    bool operator==(const TranscriptionRecordListEntry&) const = default;
};

} // namespace velmora
