/*
 * Turns stored codes and typed names into what the modes page can show, and prepares the page a
 * mode's detail is laid out on; the functions keep no state and do not call one another.
 */
#include "ModeEditorComponents.h"

#include "ApplicationIcon.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"
#include "VelmoraCore/Engines/Selection/WhisperLanguageCatalog.h"

#include <QVBoxLayout>

namespace velmora {

QString modeEditorLanguageDisplayName(const QString& code) {
    // The comparison is exact, case included, so a code that differs only in case falls through
    // and is shown as it is.
    for (const WhisperLanguageCatalog::Language& language : WhisperLanguageCatalog::languages()) {
        if (language.code == code) {
            return language.name;
        }
    }
    return code;
}

QIcon modeSymbolIcon(const QString& name, const QColor& color, int size) {
    if (SymbolIcon::contains(name)) {
        return SymbolIcon::icon(name, color, size);
    }
    // This test has to come before the theme lookup: a name such as "icons/star" ends here and
    // never reaches ApplicationIcon.
    if (name.contains(QLatin1Char('/'))) {
        return {};
    }
    return ApplicationIcon::icon(name);
}

QVBoxLayout& buildModeDetailColumn(QWidget& page) {
    // The detail grows with its content: the settings page around it is
    // what scrolls.
    QPalette background = page.palette();
    background.setColor(QPalette::Window, VLColor::backgroundDark());
    page.setPalette(background);
    page.setAutoFillBackground(true);

    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xxLarge, VLSpacing::xxLarge,
                               2 * VLSpacing::xxLarge);
    column->setSpacing(VLSpacing::xLarge);
    return *column;
}

} // namespace velmora
