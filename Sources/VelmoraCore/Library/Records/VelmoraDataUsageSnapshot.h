#pragma once

#include <QtGlobal>

namespace velmora {

// How much disk space the application's durable data takes, in bytes.
struct VelmoraDataUsageSnapshot {
    // The library store file with its write-ahead log and shared-memory index.
    qint64 historyStoreBytes = 0;
    qint64 meetingsBytes = 0;
    qint64 retainedRecordingsBytes = 0;
    // Downloaded models.
    qint64 modelsBytes = 0;

    qint64 totalBytes() const {
        return historyStoreBytes + meetingsBytes + retainedRecordingsBytes + modelsBytes;
    }

    bool operator==(const VelmoraDataUsageSnapshot&) const = default;
};

} // namespace velmora
