#pragma once

#include "VelmoraCore/Contracts/Insertion/SyntheticKeystroke.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <map>

namespace velmora {

// The modifier state a keyboard reports after a key event, as the masks of
// the keyboard's xkb keymap.
struct WaylandModifierState {
    quint32 depressed = 0;
    quint32 latched = 0;
    quint32 locked = 0;
    quint32 group = 0;

    bool operator==(const WaylandModifierState&) const = default;
};

// One key event of a keystroke: the key's evdev code (the xkb key code less
// 8), pressed or released, and the modifier state once it happened.
struct WaylandKeyEvent {
    quint32 key = 0;
    bool pressed = false;
    WaylandModifierState modifiers;

    bool operator==(const WaylandKeyEvent&) const = default;
};

// An xkb keymap a virtual keyboard uploads, and the key events each
// keystroke takes in it: the chord's keys pressed in order and released in
// the opposite order.
struct WaylandKeymap {
    // The keymap in xkb's text format.
    QByteArray text;
    // The events of each keystroke the keymap has every key of.
    std::map<SyntheticKeystroke, QList<WaylandKeyEvent>> keystrokes;

    bool operator==(const WaylandKeymap&) const = default;

    // The events of keystroke; empty when the keymap lacks one of its keys.
    QList<WaylandKeyEvent> eventsFor(SyntheticKeystroke keystroke) const;

    // The program's own keymap: Control_L, Shift_L, v, Insert and Return, the
    // keys of every SyntheticKeystroke.
    static WaylandKeymap pasteKeys();
    // The keystrokes of a keymap given as text, found by compiling it with
    // xkbcommon; none when it does not compile.
    static WaylandKeymap compile(QByteArray text);
};

} // namespace velmora
