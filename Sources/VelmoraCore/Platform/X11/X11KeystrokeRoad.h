#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoad.h"

#include <QString>

#include <memory>

namespace velmora {

class X11KeyboardConnection;

// Keystrokes through the X server's XTest extension (X11KeystrokeSender):
// they reach the X11 window that has the keyboard focus, also an X11 window
// under Xwayland, and no native Wayland window. Offered where the display
// answers and has XTest; a send answers during the call. One connection to
// the display, made at the first question and kept (X11KeyboardConnection),
// serves every question and send. One thread at a time.
class X11KeystrokeRoad final : public KeystrokeRoad {
public:
    // displayName: the X display ($DISPLAY when empty).
    explicit X11KeystrokeRoad(QString displayName = {});
    ~X11KeystrokeRoad() override;

    KeystrokeRoadKind kind() const override;
    // Asks the display over the kept connection (connecting the first time,
    // a few milliseconds).
    bool isOffered() const override;
    void send(SyntheticKeystroke keystroke, Completion done) override;

private:
    const std::unique_ptr<X11KeyboardConnection> connection_;
};

} // namespace velmora
