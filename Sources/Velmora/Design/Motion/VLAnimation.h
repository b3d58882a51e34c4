#pragma once

#include "VLAnimationPreset.h"

namespace velmora {

// The named animation curves of the design system. `quick` is the curve of
// every hover, press and selection change of the shared components;
// `breathing` and `pausedPulse` repeat back and forth forever.
class VLAnimation {
public:
    VLAnimation() = delete;

    static const VLAnimationPreset& quick();       // spring 0.28 s, damping 0.88
    static const VLAnimationPreset& standard();    // spring 0.42 s, damping 0.82
    static const VLAnimationPreset& gentle();      // spring 0.55 s, damping 0.78
    static const VLAnimationPreset& elegant();     // spring 0.6 s, damping 0.88
    static const VLAnimationPreset& breathing();   // ease-in-out 3.5 s each way, forever
    static const VLAnimationPreset& pausedPulse(); // ease-in-out 0.8 s each way, forever
    static const VLAnimationPreset& feedback();    // ease-out 0.3 s
};

} // namespace velmora
