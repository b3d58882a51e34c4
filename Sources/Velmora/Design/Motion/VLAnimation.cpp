/*
 * Builds each preset on the first call of its function and returns a reference to that one object
 * from then on. The springs give their two numbers as template arguments, which gives each its own
 * easing function, while the timed presets combine a curve, a length and a repeat flag.
 */
#include "VLAnimation.h"

namespace velmora {

using namespace std::chrono_literals;

const VLAnimationPreset& VLAnimation::quick() {
    static const VLAnimationPreset preset = VLAnimationPreset::spring<0.28, 0.88>();
    return preset;
}

const VLAnimationPreset& VLAnimation::standard() {
    static const VLAnimationPreset preset = VLAnimationPreset::spring<0.42, 0.82>();
    return preset;
}

const VLAnimationPreset& VLAnimation::gentle() {
    static const VLAnimationPreset preset = VLAnimationPreset::spring<0.55, 0.78>();
    return preset;
}

const VLAnimationPreset& VLAnimation::elegant() {
    static const VLAnimationPreset preset = VLAnimationPreset::spring<0.6, 0.88>();
    return preset;
}

const VLAnimationPreset& VLAnimation::breathing() {
    // The length is one pass, so a full cycle there and back takes 7 s. As isFinished() stays
    // false for a repeating preset, a driver running it does not emit finished.
    static const VLAnimationPreset preset =
        VLAnimationPreset::timed(VLAnimationPreset::easeInOut(), 3500ms, true);
    return preset;
}

const VLAnimationPreset& VLAnimation::pausedPulse() {
    static const VLAnimationPreset preset =
        VLAnimationPreset::timed(VLAnimationPreset::easeInOut(), 800ms, true);
    return preset;
}

const VLAnimationPreset& VLAnimation::feedback() {
    static const VLAnimationPreset preset =
        VLAnimationPreset::timed(VLAnimationPreset::easeOut(), 300ms, false);
    return preset;
}

} // namespace velmora
