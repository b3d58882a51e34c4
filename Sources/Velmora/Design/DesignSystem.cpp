/*
 * Sets up the application-wide look in one call and keeps no state of its own.
 */
#include "DesignSystem.h"

#include "BrandIcon.h"
#include "SymbolIcon.h"
#include "VLAlertStyle.h"
#include "VLFocusRing.h"
#include "VLPalette.h"
#include "VLStyleSheet.h"
#include "VLTypeSize.h"
#include "VLWheelGuard.h"

#include <QApplication>
#include <QStyleFactory>

namespace velmora {

void applyDesignSystem(QApplication& application) {
    SymbolIcon::installFallbackTheme();
    // Every window's icon, the questions' and the file panels' as well.
    QApplication::setWindowIcon(BrandIcon::icon());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(VLPalette::dark());
    // Comes after the general palette: setPalette without a class name applies to all widgets and
    // drops palettes set for single classes.
    QApplication::setPalette(VLPalette::checkBox(), "QCheckBox");
    // Starts from the current font, so the family stays and only the size changes.
    QFont font = QApplication::font();
    font.setPixelSize(VLTypeSize::headline);
    QApplication::setFont(font);
    application.setStyleSheet(VLStyleSheet::build());
    VLAlertStyle::install(application);
    VLFocusRing::install(application);
    VLWheelGuard::install(application);
}

} // namespace velmora
