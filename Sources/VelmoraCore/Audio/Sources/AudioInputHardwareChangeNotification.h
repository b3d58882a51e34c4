#pragma once

#include <QLatin1StringView>

namespace velmora {

// The notice posted on the default NotificationCenter, on the main thread,
// whenever input devices come or go or the default input changes.
struct AudioInputHardwareChangeNotification {
    static constexpr QLatin1StringView vlAudioInputDevicesChanged{
        "com.velmora.audioInputDevicesChanged"};
    // A Boolean detail: whether the change cleared the stored dictation
    // microphone because it is gone.
    static constexpr QLatin1StringView didClearStoredSelectionKey{"didClearStoredSelection"};
};

} // namespace velmora
