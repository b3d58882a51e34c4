#pragma once

#include <optional>

namespace velmora {

// Whether the user asked for reduced motion: the desktop's animation
// setting turned off. Read once, on first use, and kept for the run; views
// take the value as a setting of their own so tests choose it.
class ReduceMotion {
public:
    ReduceMotion() = delete;

    static bool shared();
    // Reduced motion follows a desktop that turned its animations off; no
    // answer means animations stay on.
    static bool fromEnableAnimations(std::optional<bool> enableAnimations) {
        return enableAnimations.has_value() && !*enableAnimations;
    }
};

// The desktop's choice, read once.
inline bool reduceMotion() {
    return ReduceMotion::shared();
}

} // namespace velmora
