#pragma once

#include "VelmoraCore/Audio/Sources/AudioOutputDevice.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"

#include <QList>
#include <QString>

#include <optional>

// The words of the General page's audio settings: which input dictation
// records from, and the playback devices of the output picker.
namespace velmora::AudioPrivacyPresentationSupport {

// "Dantrel only" when the configuration names a source; nothing without
// one, where the microphone's own name, "System Default", says it already.
std::optional<QString> inputScopeDescription(const AudioSourceConfiguration& configuration);
// The name of the first default device, else "System Default".
QString outputDescription(const QList<AudioOutputDevice>& devices);
// The device's name, with " (Current Default)" after the default one.
QString outputPickerLabel(const AudioOutputDevice& device);
// The picker's value for a device: its number in decimal.
QString outputSelectionValue(const AudioOutputDevice& device);
// The value of the first default device; empty when none is the default.
QString defaultOutputSelection(const QList<AudioOutputDevice>& devices);
// "Playback output switched to <name>. This also changes the computer's
// default output device."
QString outputSwitchedMessage(const QString& deviceName);

} // namespace velmora::AudioPrivacyPresentationSupport
