#pragma once

namespace velmora {

// What the recording pill shows the dictation doing.
enum class RecordingPillPhase {
    idle,
    preparing,
    listening,
    paused,
    finishingRecording,
    transcribing,
    polishing,
    ready,
    error,
};

} // namespace velmora
