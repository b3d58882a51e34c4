#pragma once

#include "AudioCaptureIntent.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

#include <optional>

namespace velmora {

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

// Whether the engine's error says that the current input device cannot be
// opened (the source is gone, busy or failed to start), as opposed to other
// failures of the sound server.
bool meansCurrentInputDeviceCannotBeOpened(const PlatformError& error);

// The stored "selectedAudioDevice" text as a device number: decimal digits
// after an optional "+", at most 4,294,967,295; none for anything else.
std::optional<quint32> preferredDeviceID(const std::optional<QString>& storedValue);

// Forgets the stored source of intent (for dictation also
// "selectedAudioDevice"); returns whether there was a choice to forget.
bool clearStoredSelection(const AppPreferences& preferences, AudioCaptureIntent intent);

// Forgets the dictation choice when "selectedAudioDevice" names a device
// that is not among availableDeviceIDs; returns whether it did. Stored
// source configurations are left to their own resolution.
bool clearStoredSelectionIfUnavailable(const AppPreferences& preferences,
                                       const QList<quint32>& availableDeviceIDs);

// clearStoredSelectionIfUnavailable, then posts vlAudioInputDevicesChanged
// with {"didClearStoredSelection": the result} on center.
HardwareInventoryRefreshResult
handleHardwareInventoryRefresh(const AppPreferences& preferences, NotificationCenter& center,
                               const QList<quint32>& availableDeviceIDs);

// The notice's "didClearStoredSelection"; false when missing or not a
// Boolean.
bool didClearStoredSelection(const QVariantMap& userInfo);

// Retries on the system default when the device could not be opened, or when
// another engine failure happened on a chosen device other than the default;
// the choice is forgotten when it differs from the default. Failures of
// other domains never retry.
StartupRecoveryAction startupRecoveryAction(const PlatformError& error,
                                            std::optional<quint32> selectedDeviceID,
                                            std::optional<quint32> defaultDeviceID);

// The message shown when the capture could not start.
QString startupFailureMessage(const PlatformError& error,
                              const std::optional<QString>& currentDeviceName,
                              const QStringList& availableDeviceNames,
                              bool didRetryWithSystemDefault);

} // namespace AudioInputSelectionSupport
} // namespace velmora
