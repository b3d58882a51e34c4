#pragma once

#include <QString>

namespace velmora {

// Why a running capture ended without being asked to, with the words the log
// and the processing line use for it.
struct CaptureInterruption {
    enum class Cause {
        // The input went away: its device vanished, or the sound server
        // dropped, moved or suspended the recording.
        microphoneWentAway,
        // The sound server itself ended or stopped answering.
        soundServerWentAway,
        // The computer is going to sleep.
        computerSlept,
        // The capture itself failed (the recording could not be written).
        captureFailed,
    };

    Cause cause = Cause::captureFailed;
    QString message;

    bool operator==(const CaptureInterruption&) const = default;
};

} // namespace velmora
