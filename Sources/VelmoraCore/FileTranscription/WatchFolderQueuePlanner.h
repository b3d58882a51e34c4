#pragma once

#include "VelmoraCore/FileTranscription/WatchFolderPrunedState.h"
#include "VelmoraCore/FileTranscription/WatchFolderQueuedFile.h"

#include <QList>
#include <QSet>
#include <QString>

namespace velmora {

// The list operations of the watch-folder queue. Pure and linear in the
// sizes of the lists; records compare by path, size and date together.
namespace WatchFolderQueuePlanner {

// Both lists without the records whose path is not among existingPaths
// (standardised first), the kept records in their order.
WatchFolderPrunedState pruneStoredState(const QList<WatchFolderQueuedFile>& pending,
                                        const QList<WatchFolderQueuedFile>& completed,
                                        const QSet<QString>& existingPaths);

// The candidates, in order, that are neither pending nor completed.
// Duplicates among the candidates stay.
QList<WatchFolderQueuedFile> enqueueCandidates(const QList<WatchFolderQueuedFile>& candidates,
                                               const QList<WatchFolderQueuedFile>& pending,
                                               const QList<WatchFolderQueuedFile>& completed);

// Every pending record equal to the processed one removed; the processed one
// appended to the completed list unless already there.
WatchFolderPrunedState completeProcessing(const WatchFolderQueuedFile& processed,
                                          const QList<WatchFolderQueuedFile>& pending,
                                          const QList<WatchFolderQueuedFile>& completed);

// The first pending record equal to the failed one moved to the end; the
// list unchanged when there is none.
QList<WatchFolderQueuedFile> requeueFailedFile(const WatchFolderQueuedFile& failed,
                                               const QList<WatchFolderQueuedFile>& pending);

} // namespace WatchFolderQueuePlanner

} // namespace velmora
