#pragma once

#include "VelmoraCore/Text/Insertion/KeystrokeRoad.h"

#include <QString>

namespace velmora {

// Keystrokes through the X server's XTest extension (X11KeystrokeSender):
// they reach the X11 window that has the keyboard focus, also an X11 window
// under Xwayland, and no native Wayland window. Offered where the display
// answers and has XTest; a send answers during the call.
class X11KeystrokeRoad final : public KeystrokeRoad {
public:
    // displayName: the X display ($DISPLAY when empty).
    explicit X11KeystrokeRoad(QString displayName = {});

    KeystrokeRoadKind kind() const override;
    // Connects to the display to ask; a few milliseconds.
    bool isOffered() const override;
    void send(SyntheticKeystroke keystroke, Completion done) override;

private:
    const QString displayName_;
};

} // namespace velmora
