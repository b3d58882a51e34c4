#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoad.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "WaylandKeymap.h"

#include <QLoggingCategory>

#include <chrono>
#include <list>
#include <memory>
#include <optional>

namespace velmora {

class WaylandActiveToplevelReader;
class WaylandConnection;
class WaylandVirtualKeyboard;

// Keystrokes through a virtual keyboard of the program's own on the Wayland
// compositor's seat (zwp_virtual_keyboard_v1: sway, river, Hyprland and the
// other wlroots compositors): they reach the native Wayland window that has
// the keyboard focus, which XTest through Xwayland does not.
//
// The keyboard joins the seat, with the keymap given, when the road is made
// and when joinSeat() is called on a later connection (else at its first
// send), and is kept: sway takes
// the keyboard focus from the focused window and gives it back when a
// keyboard joins its seat, and keys that come with a new keyboard's keymap
// meet the window in the middle of that. No key goes out before the
// compositor has handled the keymap (a round trip), which also shows that it
// took it. A keystroke is its key events with the modifier state after each;
// it counts as sent once the compositor has handled them and the active
// window stayed the active one meanwhile, as far as focus (the compositor's
// toplevel list) tells; when that window lost the activation in between, the
// keys may have reached no window or another one, and the keystroke is
// unconfirmed. Outcomes otherwise: unavailable without a connection, a seat
// or the protocol; failed when the connection drops (a keymap the compositor
// refuses ends it), the keymap lacks a key of the keystroke, or the
// compositor does not answer within confirmationTimeLimit. Main thread only.
class WaylandVirtualKeyboardRoad final : public KeystrokeRoad {
public:
    static constexpr std::chrono::seconds confirmationTimeLimit{1};

    // The time limit runs on clock; log receives the road's failures. focus,
    // when given, tells whether the active window kept the activation while
    // the keys went out; without it (or where the compositor lists no
    // toplevels) a keystroke the compositor handled counts as sent.
    WaylandVirtualKeyboardRoad(std::shared_ptr<WaylandConnection> connection,
                               ContinuousClock& clock, const QLoggingCategory& log,
                               WaylandKeymap keymap = WaylandKeymap::pasteKeys(),
                               std::shared_ptr<const WaylandActiveToplevelReader> focus = {});
    ~WaylandVirtualKeyboardRoad() override;

    KeystrokeRoadKind kind() const override { return KeystrokeRoadKind::waylandVirtualKeyboard; }
    // A connection with a seat and the virtual-keyboard protocol.
    bool isOffered() const override;
    void send(SyntheticKeystroke keystroke, Completion done) override;
    // Adds the keyboard to the seat of the connection as it is now, unless
    // it is there already or the road is not offered: called once a new
    // connection is up, so that the focused window is re-entered then, not
    // at a paste.
    void joinSeat();

private:
    struct PendingSend;

    // The keyboard of the connection as it is now, added to the seat (its
    // keymap on the way) when there is none yet; null when none can be.
    WaylandVirtualKeyboard* currentKeyboard();
    void sendKeys(const std::weak_ptr<PendingSend>& send);
    void fail(Completion done, const QString& reason);
    void finish(const std::weak_ptr<PendingSend>& send, Outcome outcome, const QString& reason);

    const std::shared_ptr<WaylandConnection> connection_;
    ContinuousClock& clock_;
    const QLoggingCategory& log_;
    const WaylandKeymap keymap_;
    const std::shared_ptr<const WaylandActiveToplevelReader> focus_;
    std::unique_ptr<WaylandVirtualKeyboard> keyboard_;
    quint64 keyboardGeneration_ = 0;
    // The compositor has handled the current keyboard's keymap.
    bool keymapTaken_ = false;
    std::list<std::shared_ptr<PendingSend>> pending_;
    // Expires with the road, for the compositor's answers that come later.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velmora
