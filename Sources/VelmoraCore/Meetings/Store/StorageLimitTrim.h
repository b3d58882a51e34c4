#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace velmora {

class MeetingAssetStore;
class MeetingCaptureStore;
class RetainedRecordingStore;

// One pass that trims the raw audio on disk to the storage limits the user
// chose: retained dictation recordings first, then whole meeting folders.
struct StorageLimitTrim {
    // In deletion order.
    QStringList removedRecordingIDs;
    QList<QUuid> removedMeetingIDs;

    // Brings both folders under their current caps. A meeting pass that stops
    // at a folder it cannot remove still counts the folders it removed
    // before it; any other failure of that pass counts as none removed (and
    // the recordings already trimmed stay trimmed). Touches nothing but the
    // two stores' folders, so it may run on a worker thread.
    static StorageLimitTrim run(RetainedRecordingStore& recordings,
                                const MeetingAssetStore& meetingAssets);

    // Lets the meeting records whose folders this pass removed stop pointing
    // at them. Main thread.
    void pruneMeetingReferences(MeetingCaptureStore& meetings) const;

    // "Trimmed <meetings> meeting folders and <recordings> retained
    // recordings." when anything was removed, else "Storage limits applied.
    // No cleanup was needed."
    QString statusMessage() const;

    bool operator==(const StorageLimitTrim&) const = default;
};

} // namespace velmora
