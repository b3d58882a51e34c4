#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"

#include <QDateTime>

#include <memory>

// The meetings a staged screenshot run shows: the sample meeting, dated
// from the moment of staging, in a library that lives in memory only.
namespace velmora::ScreenshotStagingMeetings {

// The sample meeting as a ready record: one transcript per speaker with
// their turns in order, the summary, the action items (as sentences and as
// tracked items), the participants and the topics; no assets.
MeetingCaptureRecord meetingRecord(const QDateTime& stagedAt);

// A library and a meeting store over one in-memory store, holding the
// sample meeting; their search debounces run on clock, the library's file
// checks go through fileOperations.
struct Library {
    std::unique_ptr<TranscriptionHistoryManager> historyManager;
    std::unique_ptr<MeetingCaptureStore> meetingStore;
};
Library makeLibrary(const QDateTime& stagedAt, ContinuousClock& clock,
                    std::shared_ptr<FileOperations> fileOperations);

} // namespace velmora::ScreenshotStagingMeetings
