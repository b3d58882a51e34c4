#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <optional>

// Why a meeting failed, as its card and its detail show it: the stored
// failure reason read the way a failed dictation reads in the recording
// pill. A reason's first line is its sentence; the engine error words kept
// after it (or an imported meeting's reason that is such words alone) read
// through EngineFailureTable, so the meeting names the failure ("The Small
// model could not be loaded.") with the action that fixes it, and keeps the
// words themselves as technical detail. Lines no failure reads back from
// show as they are.
namespace velmora::MeetingFailureMessage {

// The failure of a failed meeting; none for any other status or a missing
// or blank reason.
std::optional<RecordingFailure> failure(const MeetingCaptureRecord& meeting);

} // namespace velmora::MeetingFailureMessage
