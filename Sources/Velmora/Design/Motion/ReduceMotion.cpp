/*
 * Turns the desktop's animation setting into one cached answer; concurrent first callers wait for
 * it.
 */
#include "ReduceMotion.h"

#include "VelmoraCore/Platform/Desktop/DesktopAnimationSetting.h"

namespace velmora {

bool ReduceMotion::shared() {
    static const bool value = fromEnableAnimations(DesktopAnimationSetting::enableAnimations());
    return value;
}

} // namespace velmora
