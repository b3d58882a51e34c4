#include "ModeEditorComponents.h"

#include "ApplicationIcon.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"
#include "VelmoraCore/Configuration/Engines/WhisperLanguageCatalog.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

QString modeEditorLanguageDisplayName(const QString& code) {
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
    if (name.contains(QLatin1Char('/'))) {
        return {};
    }
    return ApplicationIcon::icon(name);
}

QVBoxLayout& buildModeDetailColumn(QScrollArea& page) {
    page.setFrameShape(QFrame::NoFrame);
    page.setWidgetResizable(true);
    page.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette background = page.palette();
    background.setColor(QPalette::Window, VLColor::backgroundDark());
    page.setPalette(background);
    page.setAutoFillBackground(true);
    page.viewport()->setAutoFillBackground(true);
    page.viewport()->setPalette(background);

    auto* content = new QWidget(&page);
    content->setObjectName(QStringLiteral("modeDetailContent"));
    content->setAutoFillBackground(true);
    content->setPalette(background);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xxLarge, VLSpacing::xxLarge,
                               2 * VLSpacing::xxLarge);
    column->setSpacing(VLSpacing::xLarge);
    page.setWidget(content);
    return *column;
}

} // namespace velmora
