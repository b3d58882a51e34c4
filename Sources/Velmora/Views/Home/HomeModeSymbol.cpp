/*
 * Falls back to one fixed symbol when the symbol table lacks the name.
 */
#include "HomeModeSymbol.h"

#include "Velmora/Design/SymbolIcon.h"

namespace velmora::HomeModeSymbol {

QString forIcon(const QString& icon) {
    return SymbolIcon::contains(icon) ? icon : QStringLiteral("slider.horizontal.3");
}

} // namespace velmora::HomeModeSymbol
