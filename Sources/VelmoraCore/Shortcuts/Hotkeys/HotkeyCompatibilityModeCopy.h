#pragma once

#include <QString>

namespace velmora {

class UserDefaultsStore;

// What the user is told when the global hotkey falls back to observing
// keys, which sees every key but can swallow none outside the program's
// own windows.
struct HotkeyCompatibilityModeCopy {
    // Names the recording hotkey stored in `defaults` at the time.
    static QString fallbackNotification(const UserDefaultsStore& defaults);
};

} // namespace velmora
