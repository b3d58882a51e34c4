#include "DesignSystem.h"

#include "SymbolIcon.h"
#include "VLAlertStyle.h"
#include "VLFocusRing.h"
#include "VLPalette.h"
#include "VLStyleSheet.h"
#include "VLTypeSize.h"

#include <QApplication>
#include <QStyleFactory>

namespace velmora {

void applyDesignSystem(QApplication& application) {
    SymbolIcon::installFallbackTheme();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(VLPalette::dark());
    QFont font = QApplication::font();
    font.setPixelSize(VLTypeSize::headline);
    QApplication::setFont(font);
    application.setStyleSheet(VLStyleSheet::build());
    VLAlertStyle::install(application);
    VLFocusRing::install(application);
}

} // namespace velmora
