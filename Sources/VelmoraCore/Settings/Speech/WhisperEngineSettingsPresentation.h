#pragma once

#include <QString>
#include <QtGlobal>

// What the Whisper Engine settings show of the three decoding settings.
// Numbers are written with one decimal and a point, whatever the user's
// locale.
namespace velmora::WhisperEngineSettingsPresentation {

struct Values {
    double temperature = 0.0;
    qint64 beamSize = 0;
    double entropyThreshold = 2.4;
};

// "Default" only for exactly (0.0, 0, 2.4); "Custom" for anything else,
// a value that is not a number included.
QString presetLabel(const Values& values);
bool isDefault(const Values& values);

// "Temperature 0.0 · Beam Greedy · Entropy 2.4": the beam count replaces
// "Greedy" when it is not 0.
QString summaryLine(const Values& values);

} // namespace velmora::WhisperEngineSettingsPresentation
