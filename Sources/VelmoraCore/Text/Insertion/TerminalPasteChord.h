#pragma once

#include "VelmoraCore/Contracts/Insertion/SyntheticKeystroke.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <QLatin1StringView>
#include <QList>

namespace velmora {

// The terminals that do not paste with Control+V, and the keystroke each
// pastes with instead: one place for every paste chord the insertion code
// sends. Terminals read Control+V as a key of their own (the line
// discipline's "literal next"), so most paste with Control+Shift+V; xterm,
// uxterm and urxvt paste neither by default, but Shift+Insert pastes the
// PRIMARY selection there, which the insertion code sets to the same text.
// Every application the table does not name pastes with Control+V. An
// application nothing names (a Wayland desktop that did not say which one
// has the focus) gets Shift+Insert: terminals paste the PRIMARY selection
// with it (GNOME Terminal, xterm, foot) or the clipboard (Konsole), GTK and
// Qt text fields the clipboard, while Control+V is a literal ^V in every
// terminal; so the insertion code puts the text on both.
struct TerminalPasteChord {
    // The terminal, as its users call it.
    QLatin1StringView terminal;
    SyntheticKeystroke keystroke;
    // How desktops name it: Wayland application ids, desktop-entry ids and
    // X11 window classes (instance and class halves), compared without
    // regard to case.
    QList<QLatin1StringView> names;

    // The rows of the table.
    static const QList<TerminalPasteChord>& table();

    // The chord for an application nothing names.
    static constexpr SyntheticKeystroke unknownApplicationKeystroke =
        SyntheticKeystroke::shiftInsert;

    // Whether neither an identifier nor a name tells the application.
    static bool isUnknown(const TextInsertionTargetSnapshot& application);
    // The keystroke that pastes into the application: the row naming its
    // identifier or its name, else Control+V; the unknown application's
    // chord when nothing names it.
    static SyntheticKeystroke pasteKeystroke(const TextInsertionTargetSnapshot& application);
};

} // namespace velmora
