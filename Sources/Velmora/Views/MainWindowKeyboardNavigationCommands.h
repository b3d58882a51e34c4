#pragma once

#include "KeyboardShortcutCommandAction.h"
#include "KeyboardShortcutCommandRegistry.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutAction.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace velmora {

class WorkspaceShortcutStore;

// The hidden commands that jump between the main window's workspaces, with
// the chords of the workspace shortcut store (Ctrl+1 … Ctrl+5 while none is
// configured). A chord saved in the store binds at once.
struct MainWindowKeyboardNavigationCommands {
    WorkspaceShortcutStore& workspaceShortcutStore;
    std::function<void()> navigateToHome;
    std::function<void()> navigateToAudioSources;
    std::function<void()> navigateToMeetings;
    std::function<void()> navigateToHistory;
    std::function<void()> navigateToSetup;

    // "Dictation", "Audio Devices", "Meetings", "Transcripts", "Setup".
    static QString workspaceName(WorkspaceShortcutAction action);

    // Home, audio sources, meetings, history, setup; each spoken as
    // "Navigate to " and its workspace name, untitled and hidden.
    KeyboardShortcutCommandRegistry<WorkspaceShortcutAction> workspaceCommandRegistry() const;

    // Adds the commands to `host` (owned by it) and keeps them bound to the
    // store's chords while host lives.
    QList<KeyboardShortcutCommandAction*> body(QWidget& host) const;
};

} // namespace velmora
