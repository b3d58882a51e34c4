#pragma once

#include "FloatingWindowHints.h"

namespace velmora {

// The floating-window hints of the running platform: on X11 the window
// manager's properties and the compositing-manager selection of the default
// screen; on any other platform nothing is described and translucency is
// the platform's own, so a compositor counts as present.
class WindowManagerFloatingWindowHints final : public FloatingWindowHints {
public:
    void describe(quintptr window) const override;
    bool hasCompositor() const override;
};

} // namespace velmora
