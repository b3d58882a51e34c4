#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoadKind.h"
#include "VelmoraCore/Contracts/Insertion/SyntheticKeystroke.h"

#include <functional>

namespace velmora {

// One way of sending a keystroke to the window that has the keyboard focus.
// The composition root builds the roads this desktop can have; the
// insertion code tries them in order at each delivery. Main thread only.
class KeystrokeRoad {
public:
    enum class Outcome {
        // The key events were handed to the display server.
        sent,
        // The road does not exist here (no such protocol, no display, no
        // portal backend); the next road may do.
        unavailable,
        // The desktop or the user refused (a portal dialog declined or
        // closed); the text stays on the clipboard.
        refused,
        // The road exists but sending failed (the connection dropped, the
        // keymap was refused, the desktop could not start remote input).
        failed,
        // The key events went out, but the road saw the window they were
        // meant for lose the focus meanwhile: they may have reached no
        // window, or another. The text stays on the clipboard, and no other
        // road sends the keystroke again.
        unconfirmed,
        // Not settled yet: the desktop shows the user its dialog first.
        // `done` is called again with one of the outcomes above.
        awaitingUser,
    };
    using Completion = std::function<void(Outcome)>;

    KeystrokeRoad() = default;
    virtual ~KeystrokeRoad() = default;
    KeystrokeRoad(const KeystrokeRoad&) = delete;
    KeystrokeRoad& operator=(const KeystrokeRoad&) = delete;

    virtual KeystrokeRoadKind kind() const = 0;
    // Whether the desktop offers the road as far as can be told without
    // asking the user: cheap, never shows a dialog.
    virtual bool isOffered() const = 0;
    // Sends the keystroke (press and release of each key, in order) and
    // calls `done` exactly once with its outcome, possibly during the call.
    // A road that has to ask the desktop first (a portal session) calls it
    // when that is settled, and may call it with awaitingUser before, once,
    // while the desktop's dialog is open.
    virtual void send(SyntheticKeystroke keystroke, Completion done) = 0;
};

} // namespace velmora
