/*
 * Sums up the three decoding values as a preset name and a one-line text. The name compares the
 * exact values while the line rounds them, so an entropy threshold of 2.44 shows as "2.4" and is
 * still "Custom".
 */
#include "WhisperEngineSettingsPresentation.h"

#include "VelmoraCore/Settings/Speech/DecimalText.h"

namespace velmora::WhisperEngineSettingsPresentation {

bool isDefault(const Values& values) {
    // Exact comparisons: a NaN compares unequal and so is custom.
    return values.temperature == 0.0 && values.beamSize == 0 && values.entropyThreshold == 2.4;
}

QString presetLabel(const Values& values) {
    return isDefault(values) ? QStringLiteral("Default") : QStringLiteral("Custom");
}

QString summaryLine(const Values& values) {
    const QString beam =
        values.beamSize == 0 ? QStringLiteral("Greedy") : QString::number(values.beamSize);
    return QStringLiteral("Temperature ") + DecimalText::oneDecimal(values.temperature) +
           QStringLiteral(" \u00B7 Beam ") + beam + QStringLiteral(" \u00B7 Entropy ") +
           DecimalText::oneDecimal(values.entropyThreshold);
}

} // namespace velmora::WhisperEngineSettingsPresentation
