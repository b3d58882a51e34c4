#pragma once

#include "VelmoraCore/Shortcuts/HistoryShortcutAction.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutAction.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutAction.h"

#include <QKeySequence>

// The built-in chord of each in-app action, bound while the user has
// configured none (KeyboardShortcutMapping::keyboardShortcut).
namespace velmora {

// Ctrl+1 Dictation, Ctrl+2 Meetings, Ctrl+3 Transcripts, Ctrl+4 Setup,
// Ctrl+5 Audio Devices.
QKeySequence fallbackKeyboardShortcut(WorkspaceShortcutAction action);
// Ctrl+F, Ctrl+C, and Backspace alone.
QKeySequence fallbackKeyboardShortcut(HistoryShortcutAction action);
// Ctrl+comma, Ctrl+C, Ctrl+Return.
QKeySequence fallbackKeyboardShortcut(InterfaceShortcutAction action);

} // namespace velmora
