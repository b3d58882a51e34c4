#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoad.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "WaylandKeymap.h"

#include <QLoggingCategory>

#include <chrono>
#include <list>
#include <memory>

namespace velmora {

class WaylandConnection;
class WaylandVirtualKeyboard;

// Keystrokes through a virtual keyboard of the program's own on the Wayland
// compositor's seat (zwp_virtual_keyboard_v1: sway, river, Hyprland and the
// other wlroots compositors): they reach the native Wayland window that has
// the keyboard focus, which XTest through Xwayland does not.
//
// The keyboard is added at the first send on each connection, with the
// keymap given, and kept. A keystroke is its key events with the modifier
// state after each; it counts as sent once the compositor has handled them,
// which also shows whether it took the keymap. Outcomes: sent; unavailable
// without a connection, a seat or the protocol; failed when the connection
// drops (a keymap the compositor refuses ends it), the keymap lacks a key of
// the keystroke, or the compositor does not answer within
// confirmationTimeLimit. Main thread only.
class WaylandVirtualKeyboardRoad final : public KeystrokeRoad {
public:
    static constexpr std::chrono::seconds confirmationTimeLimit{1};

    // The time limit runs on clock; log receives the road's failures.
    WaylandVirtualKeyboardRoad(std::shared_ptr<WaylandConnection> connection,
                               ContinuousClock& clock, const QLoggingCategory& log,
                               WaylandKeymap keymap = WaylandKeymap::pasteKeys());
    ~WaylandVirtualKeyboardRoad() override;

    KeystrokeRoadKind kind() const override { return KeystrokeRoadKind::waylandVirtualKeyboard; }
    // A connection with a seat and the virtual-keyboard protocol.
    bool isOffered() const override;
    void send(SyntheticKeystroke keystroke, Completion done) override;

private:
    struct PendingSend;

    WaylandVirtualKeyboard* currentKeyboard();
    void fail(Completion done, const QString& reason);
    void finish(const std::weak_ptr<PendingSend>& send, Outcome outcome, const QString& reason);

    const std::shared_ptr<WaylandConnection> connection_;
    ContinuousClock& clock_;
    const QLoggingCategory& log_;
    const WaylandKeymap keymap_;
    std::unique_ptr<WaylandVirtualKeyboard> keyboard_;
    quint64 keyboardGeneration_ = 0;
    std::list<std::shared_ptr<PendingSend>> pending_;
};

} // namespace velmora
