#pragma once

#include <QString>

namespace velmora::HotkeyCompatibilityModeCopy {

// Sent once when the global hotkey falls back to observing keys.
const QString& fallbackNotification();

} // namespace velmora::HotkeyCompatibilityModeCopy
