#pragma once

#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportFormat.h"

namespace velmora {

// One entry of a meeting's export menu. Subtitle formats ignore the
// timestamp flag: their cues are always timed.
struct MeetingTranscriptExportRequest {
    MeetingTranscriptExportFormat format = MeetingTranscriptExportFormat::plainText;
    bool includeTimestamps = false;

    bool operator==(const MeetingTranscriptExportRequest&) const = default;
};

} // namespace velmora
