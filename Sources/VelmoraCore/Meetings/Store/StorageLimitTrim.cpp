/*
 * Applies the recording limit and then the meeting limit, and keeps the removed ids as the result.
 * run works on the two stores only; pruneMeetingReferences is a separate, later step that hands
 * the meeting ids to the record store.
 */
#include "StorageLimitTrim.h"

#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Store/MeetingStorageLimitError.h"

#include <QLoggingCategory>

#include <exception>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcStorageLimitTrim, "com.dantrel.storagelimits")

} // namespace

StorageLimitTrim StorageLimitTrim::run(RetainedRecordingStore& recordings,
                                       const MeetingAssetStore& meetingAssets) {
    StorageLimitTrim trim;
    // Outside the try block: an exception here reaches the caller and the meeting pass does not
    // start.
    trim.removedRecordingIDs = recordings.enforceStorageLimit();
    // The handler for the more specific error has to stand first, as the first match wins and only
    // that error carries the removed ids.
    try {
        trim.removedMeetingIDs = meetingAssets.enforceStorageLimit({});
    } catch (const MeetingStorageLimitError& error) {
        // The folders removed before the pass stopped are gone all the same.
        trim.removedMeetingIDs = error.deletedMeetingIDs();
        qCWarning(lcStorageLimitTrim) << "Meeting storage trim stopped early:" << error.what();
    } catch (const std::exception& error) {
        qCWarning(lcStorageLimitTrim) << "Meeting storage trim failed:" << error.what();
    }
    return trim;
}

void StorageLimitTrim::pruneMeetingReferences(MeetingCaptureStore& meetings) const {
    meetings.pruneAssetReferences(removedMeetingIDs);
}

QString StorageLimitTrim::statusMessage() const {
    if (removedRecordingIDs.isEmpty() && removedMeetingIDs.isEmpty()) {
        return QStringLiteral("Storage limits applied. No cleanup was needed.");
    }
    // Both counts appear even when one is zero: "Trimmed 2 meeting folders and 0 retained
    // recordings."
    return QStringLiteral("Trimmed ") + QString::number(removedMeetingIDs.size()) +
           QStringLiteral(" meeting folders and ") + QString::number(removedRecordingIDs.size()) +
           QStringLiteral(" retained recordings.");
}

} // namespace velmora
