#pragma once

#include "VelmoraCore/FileTranscription/WatchFolderQueuedFile.h"

#include <QList>

namespace velmora {

// The two lists of one watched folder as the queue planner hands them back.
struct WatchFolderPrunedState {
    // The queue in processing order; the first record is handed over next.
    QList<WatchFolderQueuedFile> pending;
    // The records transcribed, in the order they were completed.
    QList<WatchFolderQueuedFile> completed;

    bool operator==(const WatchFolderPrunedState&) const = default;
};

} // namespace velmora
