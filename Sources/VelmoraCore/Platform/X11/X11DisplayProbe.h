#pragma once

#include <QString>

namespace velmora {

// Whether an X server answers, asked before any window is made.
class X11DisplayProbe {
public:
    X11DisplayProbe() = delete;

    // Connects to displayName ($DISPLAY when empty) and closes again.
    static bool answers(const QString& displayName = {});
};

} // namespace velmora
