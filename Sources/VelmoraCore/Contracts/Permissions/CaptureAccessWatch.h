#pragma once

namespace velmora {

// How an attempt to record from a source came out.
enum class CaptureAccessOutcome {
    // A record stream on the source opened.
    opened,
    // The sound server refused the program (access or authentication denied).
    refused,
    // No sound server answers: none runs, or it went away or stopped
    // answering.
    noServer,
    // The server answers, but has no source that could be opened.
    unavailable,
};

// What the sound server lets the program record, read on the main thread
// over a connection the watch keeps; an answer is kept until the server's
// sources change.
class CaptureAccessWatch {
public:
    CaptureAccessWatch() = default;
    virtual ~CaptureAccessWatch() = default;
    CaptureAccessWatch(const CaptureAccessWatch&) = delete;
    CaptureAccessWatch& operator=(const CaptureAccessWatch&) = delete;

    // Whether a record stream on the default source opens.
    virtual CaptureAccessOutcome defaultSourceOutcome() = 0;
    // Whether the server lists a monitor source (what a playback device
    // plays, which is how other applications' audio is recorded).
    virtual bool hasMonitorSource() = 0;
};

} // namespace velmora
