#pragma once

namespace velmora {

// Which border animation the pill's state beam draws. No phase maps to
// completionPulse; the beam alone uses it. staticCue stands in for every
// moving cue when the user asked for reduced motion.
enum class RecordingPillBeamCue {
    none,
    pulseOutside,
    travelingLine,
    completionPulse,
    staticCue,
};

} // namespace velmora
