#pragma once

// Whether the shortcut settings are capturing a new chord right now. While
// they are, the global hotkey handlers neither act on key events nor consume
// them, so pressing the current hotkey to record a new one starts nothing.
// Process-wide; read and written from any thread.
namespace velmora::ShortcutCaptureState {

bool isCapturing();
void setCapturing(bool capturing);

} // namespace velmora::ShortcutCaptureState
