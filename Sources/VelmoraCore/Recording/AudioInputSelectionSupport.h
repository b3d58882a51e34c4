#pragma once

#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Contracts/Audio/AudioCaptureIntent.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

#include <optional>

namespace velmora {

class AudioInputEngine;
class NotificationCenter;
class PlatformError;

// The rules that keep the dictation microphone choice valid: reading the
// stored device number, clearing a choice whose device is gone, recovering
// when the capture cannot start on the chosen device, and the message shown
// when it still cannot start.
namespace AudioInputSelectionSupport {

// What to do after the capture failed to start on a device.
struct StartupRecoveryAction {
    enum class Kind { retryWithSystemDefault, none };

    Kind kind = Kind::none;
    // With a retry: forget the stored choice first.
    bool clearStoredSelection = false;

    static StartupRecoveryAction retryWithSystemDefault(bool clearStoredSelection) {
        return {Kind::retryWithSystemDefault, clearStoredSelection};
    }
    static StartupRecoveryAction none() { return {}; }

    bool operator==(const StartupRecoveryAction&) const = default;
};

struct HardwareInventoryRefreshResult {
    bool didClearStoredSelection = false;

    bool operator==(const HardwareInventoryRefreshResult&) const = default;
};

// The error domain of the capture engine's failures.
inline const QString audioEngineErrorDomain = QStringLiteral("PulseAudio");

// Whether the engine's start failure says that the current input device
// cannot be opened (the source is gone, busy or failed to start), as opposed
// to other failures of the sound server; the engine tells which of its
// server's codes mean that.
bool meansCurrentInputDeviceCannotBeOpened(const PlatformError& error,
                                           const AudioInputEngine& engine);

// The stored "selectedAudioDevice" text as a device number: decimal digits
// after an optional "+", at most 4,294,967,295; none for anything else
// (AppPreferences::selectedAudioDeviceID).
std::optional<quint32> preferredDeviceID(const std::optional<QString>& storedValue);

// Forgets the stored source of intent (for dictation also
// "selectedAudioDevice"); returns whether there was a choice to forget.
bool clearStoredSelection(const AppPreferences& preferences, AudioCaptureIntent intent);

// Brings the stored source of every purpose up to date with the inputs
// present now, each found through AudioSourceResolution, without telling
// anyone:
// - a source present under another device number is stored with its current
//   number (for dictation "selectedAudioDevice" follows);
// - a named source that is gone keeps its name and loses its number (for
//   dictation "selectedAudioDevice" goes too): captures use the system
//   default until its device comes back, when it is found again by name;
// - a dictation source without a name whose number is gone is forgotten, as
//   clearStoredSelection does.
// Returns whether this call made the dictation choice unusable: a named
// source lost its number, or a source without a name was forgotten.
bool clearStoredSelectionIfUnavailable(const AppPreferences& preferences,
                                       const QList<AudioInputSourceDevice>& availableSources);

// clearStoredSelectionIfUnavailable, then posts vlAudioInputDevicesChanged
// with {"didClearStoredSelection": the result} on center.
HardwareInventoryRefreshResult
handleHardwareInventoryRefresh(const AppPreferences& preferences, NotificationCenter& center,
                               const QList<AudioInputSourceDevice>& availableSources);

// The notice's "didClearStoredSelection"; false when missing or not a
// Boolean.
bool didClearStoredSelection(const QVariantMap& userInfo);

// Retries on the system default when the device could not be opened, or when
// another engine failure happened on a chosen device other than the default;
// the choice is forgotten when it differs from the default. Failures of
// other domains never retry.
StartupRecoveryAction startupRecoveryAction(const PlatformError& error,
                                            const AudioInputEngine& engine,
                                            std::optional<quint32> selectedDeviceID,
                                            std::optional<quint32> defaultDeviceID);

// The message shown when the capture could not start on engine.
QString startupFailureMessage(const PlatformError& error, const AudioInputEngine& engine,
                              const std::optional<QString>& currentDeviceName,
                              const QStringList& availableDeviceNames,
                              bool didRetryWithSystemDefault);

} // namespace AudioInputSelectionSupport
} // namespace velmora
