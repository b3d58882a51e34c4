#pragma once

#include <QString>

namespace velmora::HotkeyCompatibilityModeCopy {

// Sent once when the global hotkey falls back to observing keys; names the
// recording hotkey stored at the time.
QString fallbackNotification();

} // namespace velmora::HotkeyCompatibilityModeCopy
