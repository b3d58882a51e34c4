#pragma once

#include <functional>

// Whether the shortcut settings are capturing a new chord right now. While
// they are, the global hotkey handlers neither act on key events nor consume
// them, so pressing the current hotkey to record a new one starts nothing.
// Process-wide; read and written from any thread.
namespace velmora::ShortcutCaptureState {

bool isCapturing();
void setCapturing(bool capturing);

// Calls `observer` with the new value after every change, on the thread
// that made it, until the returned id is removed. The global hotkey uses it
// to let go of its key grabs while a chord is captured.
int addObserver(std::function<void(bool capturing)> observer);
void removeObserver(int id);

} // namespace velmora::ShortcutCaptureState
