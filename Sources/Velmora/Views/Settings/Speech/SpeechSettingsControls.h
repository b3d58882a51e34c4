#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QColor>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace velmora {

class VLInteractiveButton;

// Small controls the speech-engine settings views share.
namespace SpeechSettingsControls {

// A flat button showing only `symbol` at `size` in `color`, scaling while
// pressed, with the pointing hand over it. The symbol's name is kept in the
// "symbolName" property.
VLInteractiveButton* symbolButton(const QString& symbol, const QColor& color, int size,
                                  const char* objectName, QWidget* parent, ContinuousClock& clock);
// `symbol` at `size` in `color`, drawn for the label's screen.
QLabel* symbolLabel(const QString& symbol, const QColor& color, int size, const char* objectName,
                    QWidget* parent = nullptr);
// A determinate bar without text, tinted with the brand colour, whose value
// setFraction() sets.
QProgressBar* progressBar(const char* objectName, QWidget* parent = nullptr);
// Sets the bar to `fraction` (0 to 1) of its range; the same step twice is
// left alone.
void setFraction(QProgressBar& bar, double fraction);

} // namespace SpeechSettingsControls
} // namespace velmora
