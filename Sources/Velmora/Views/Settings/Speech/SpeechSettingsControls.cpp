/*
 * Builds the small icon and progress widgets of the speech settings and moves a progress bar by
 * fraction. progressBar() and setFraction() belong together: the second assumes the 0 to 1000
 * range that the first sets, so a bar with another range would show a wrong share.
 */
#include "SpeechSettingsControls.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLPointerStyle.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace velmora::SpeechSettingsControls {
namespace {

// QProgressBar counts in whole numbers, so a fraction is kept to thousandths: 0.4567 becomes step
// 457.
constexpr int progressSteps = 1000;

} // namespace

VLInteractiveButton* symbolButton(const QString& symbol, const QColor& color, int size,
                                  const char* objectName, QWidget* parent, ContinuousClock& clock) {
    auto* button = new VLInteractiveButton(parent, clock);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFlat(true);
    // Inside a dialog an auto-default button could be triggered by the Enter key.
    button->setAutoDefault(false);
    button->setIcon(SymbolIcon::icon(symbol, color, size));
    button->setIconSize(QSize(size, size));
    button->setProperty("symbolName", symbol);
    VLPointerStyle::apply(*button);
    return button;
}

QLabel* symbolLabel(const QString& symbol, const QColor& color, int size, const char* objectName,
                    QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setPixmap(SymbolIcon::pixmap(symbol, color, size, label->devicePixelRatioF()));
    label->setProperty("symbolName", symbol);
    label->setFixedSize(size, size);
    return label;
}

QProgressBar* progressBar(const char* objectName, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(objectName));
    bar->setRange(0, progressSteps);
    bar->setValue(0);
    bar->setTextVisible(false);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Highlight, VLColor::primary());
    bar->setPalette(palette);
    return bar;
}

void setFraction(QProgressBar& bar, double fraction) {
    // Clamping comes before scaling, so 1.2 ends at step 1000 and -0.1 at 0 instead of falling
    // outside the bar's range.
    const int value = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * progressSteps));
    if (bar.value() != value) {
        bar.setValue(value);
    }
}

} // namespace velmora::SpeechSettingsControls
