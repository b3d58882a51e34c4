#pragma once

#include <QString>

// The symbol a mode is drawn with.
namespace velmora::HomeModeSymbol {

// The mode's own icon when the symbol table has it, else the custom-mode
// symbol (a user's mode may name any icon).
QString forIcon(const QString& icon);

} // namespace velmora::HomeModeSymbol
