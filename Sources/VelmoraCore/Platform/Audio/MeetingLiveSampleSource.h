#pragma once

#include "MeetingLiveAudioBuffer.h"
#include "MeetingLiveCaptureTrack.h"

#include <QString>

#include <functional>

namespace velmora {

// Both sources of one live meeting capture: what the meeting capture backend
// records from. Handlers are called on the source's own threads and must not
// block.
class MeetingLiveSampleSource {
public:
    using SamplesHandler = std::function<void(MeetingLiveCaptureTrack, MeetingLiveAudioBuffer)>;
    // The source stopped recording by itself; the text says why.
    using StopHandler = std::function<void(QString reason)>;

    virtual ~MeetingLiveSampleSource() = default;

    // Opens both sources; buffers arrive from then on. Throws when a source
    // cannot be opened, with nothing left open.
    virtual void start(SamplesHandler samples, StopHandler stopped) = 0;
    // Closes both sources; no handler is called after it returns. Harmless
    // when already stopped, and safe from any thread but the handlers'.
    virtual void stop() = 0;
};

} // namespace velmora
