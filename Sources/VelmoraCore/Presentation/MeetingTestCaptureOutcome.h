#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"

#include <QString>

#include <optional>

namespace velmora {

// What the capture preparation card says about the last test capture, read
// from its meeting as the store has it now: saved and still being
// transcribed, transcribed, or failed with the reason its detail gives. The
// card sits under the meeting list, where the test capture is selected.
struct MeetingTestCaptureOutcome {
    enum class Kind { transcribing, transcribed, failed };

    Kind kind = Kind::transcribing;
    QString message;

    bool operator==(const MeetingTestCaptureOutcome&) const = default;

    // None when there is no such meeting (never captured, or deleted since),
    // or while it is still being recorded.
    static std::optional<MeetingTestCaptureOutcome>
    of(const std::optional<MeetingCaptureRecord>& meeting);

    // The capture itself recorded both sources, whatever came of them after.
    bool recorded() const { return kind != Kind::failed; }

    // "Test capture saved and selected above. Play the source and review the
    // local transcript before a real call."
    static const QString transcribedMessage;
};

} // namespace velmora
