#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora::ShortcutChordLabel {

// How every surface shows a chord: the modifiers as this desktop's keyboards
// label them, in the order Ctrl, Alt, Shift, Super, joined by "+" with the
// key's name ("Alt+Space", "Ctrl+Shift+R", "Shift+Super+."); a modifier key
// used alone by its own name ("Right Alt"), whatever flags were stored with
// it. Keys without a name show as "Key" and their code. Stored display texts
// are left as they are; this is only how a chord is shown.
QString text(qint64 keyCode, quint64 modifiers);

// The name of a key that is no modifier ("A", "Return", "→"), or "Key"
// followed by its code.
QString keyName(quint16 keyCode);

} // namespace velmora::ShortcutChordLabel
