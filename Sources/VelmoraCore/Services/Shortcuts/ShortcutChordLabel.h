#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora::ShortcutChordLabel {

// A stored chord as this desktop names it: the modifiers as words in the
// order Control, Alt, Shift, Super, joined by "+" with the key's name
// ("Ctrl+Alt+D", "Alt+Space", "Shift+Super+."); a modifier key used alone
// by its own name ("Right Super"). Keys without a name show as "Key" and
// their code. Stored display texts are left as they are; this is only how
// a chord is shown.
QString text(qint64 keyCode, quint64 modifiers);

} // namespace velmora::ShortcutChordLabel
