#pragma once

#include "WaylandKeymap.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace velmora {

class WaylandConnection;

// A keyboard of the program's own on the compositor's seat
// (zwp_virtual_keyboard_v1): the compositor takes its key events for a real
// keyboard's and hands them to the window that has the keyboard focus.
// Removed from the seat when the object goes. Main thread only.
class WaylandVirtualKeyboard {
public:
    // Adds a keyboard to the connection's seat and uploads keymapText (xkb's
    // text format) to it. Null, with nothing sent, when the compositor offers
    // no virtual keyboards or no seat, or the keymap cannot be placed in
    // memory to share. The compositor checks the keymap later: one it
    // refuses ends the connection.
    static std::unique_ptr<WaylandVirtualKeyboard> create(WaylandConnection& connection,
                                                          const QByteArray& keymapText);
    ~WaylandVirtualKeyboard();
    WaylandVirtualKeyboard(const WaylandVirtualKeyboard&) = delete;
    WaylandVirtualKeyboard& operator=(const WaylandVirtualKeyboard&) = delete;

    // Queues each key event followed by the modifier state it leaves; the
    // caller flushes the connection.
    void send(const QList<WaylandKeyEvent>& events);

private:
    struct Objects;
    explicit WaylandVirtualKeyboard(std::unique_ptr<Objects> objects);

    std::unique_ptr<Objects> objects_;
};

} // namespace velmora
