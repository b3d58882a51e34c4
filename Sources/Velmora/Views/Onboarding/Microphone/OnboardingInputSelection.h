#pragma once

#include "VelmoraCore/Audio/Sources/AudioInputDevice.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"

#include <QList>
#include <QString>

namespace velmora {

class AppPreferences;

// The rules of onboarding's dictation input choice. A choice is a picker
// value: the empty text for the computer's default input, else a device
// number in decimal. Only the dictation source is read or written.
namespace OnboardingInputSelection {

// The name of the first device flagged as the default input, else
// "System Default".
QString defaultAudioDeviceName(const QList<AudioInputDevice>& devices);
// "Computer Default (<default device>)", or "Computer Default" when no
// device is flagged.
QString systemDefaultInputPickerLabel(const QList<AudioInputDevice>& devices);

// The picker value of a dictation configuration: its source's device number
// (also when that device is not listed now), else the empty text.
QString selection(const AudioSourceConfiguration& dictation);

// The current input as the user reads it: the default device's name and
// " (computer default)" without a source, the live name and
// " (Dantrel only)" for a listed device, else the stored name and
// " (not currently available)".
QString summary(const AudioSourceConfiguration& dictation, const QList<AudioInputDevice>& devices);

// `dictation` with the chosen input: a listed device becomes a source of its
// number and name only; anything else (empty, not a number, not listed)
// leaves no source. Never a separate track; intent and channels stay.
AudioSourceConfiguration applying(const QString& selection, AudioSourceConfiguration dictation,
                                  const QList<AudioInputDevice>& devices);

// Reads the stored dictation configuration, applies `selection` and stores
// it; the legacy "selectedAudioDevice" follows the stored source.
void apply(const AppPreferences& preferences, const QString& selection,
           const QList<AudioInputDevice>& devices);

// Opens the sound settings at their input page; nothing happens when no
// sound settings program is installed.
void openInputSettings();

} // namespace OnboardingInputSelection
} // namespace velmora
