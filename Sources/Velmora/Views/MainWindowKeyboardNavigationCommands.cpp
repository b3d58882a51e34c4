/*
 * Turns five navigation callbacks into actions on a host widget, with chords looked up in the
 * store. workspaceCommandRegistry() pairs each action with its callback,
 * KeyboardShortcutCommandList creates the actions from those pairs, and body() then ties them to
 * the store's changes.
 */
#include "MainWindowKeyboardNavigationCommands.h"

#include "KeyboardShortcutCommandList.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"

#include <QWidget>

namespace velmora {

// The names equal the row titles in MainWindowSidebar::rows(), so a renamed workspace needs both
// changed.
QString MainWindowKeyboardNavigationCommands::workspaceName(WorkspaceShortcutAction action) {
    switch (action) {
    case WorkspaceShortcutAction::home:
        return QStringLiteral("Dictation");
    case WorkspaceShortcutAction::audioSources:
        return QStringLiteral("Audio Devices");
    case WorkspaceShortcutAction::meetings:
        return QStringLiteral("Meetings");
    case WorkspaceShortcutAction::history:
        return QStringLiteral("Transcripts");
    case WorkspaceShortcutAction::setup:
        return QStringLiteral("Setup");
    }
    // Each listed action returns above; reaching this point with any other value is undefined
    // behaviour.
    Q_UNREACHABLE();
    return {};
}

KeyboardShortcutCommandRegistry<WorkspaceShortcutAction>
MainWindowKeyboardNavigationCommands::workspaceCommandRegistry() const {
    KeyboardShortcutCommandRegistry<WorkspaceShortcutAction> registry;
    // The callbacks are copied, so the registry does not depend on this struct staying alive. The
    // order here is the order of the actions body() returns.
    registry.commands = {
        {WorkspaceShortcutAction::home, navigateToHome},
        {WorkspaceShortcutAction::audioSources, navigateToAudioSources},
        {WorkspaceShortcutAction::meetings, navigateToMeetings},
        {WorkspaceShortcutAction::history, navigateToHistory},
        {WorkspaceShortcutAction::setup, navigateToSetup},
    };
    registry.accessibilityLabel = [](WorkspaceShortcutAction action) {
        return QStringLiteral("Navigate to ") + workspaceName(action);
    };
    registry.isHidden = true;
    return registry;
}

QList<KeyboardShortcutCommandAction*>
MainWindowKeyboardNavigationCommands::body(QWidget& host) const {
    WorkspaceShortcutStore& store = workspaceShortcutStore;
    // The list is a local, but each action takes its own copy of the lookup and the handler. The
    // lookup still refers to the store, so the store has to outlive the actions, not just this
    // call.
    const KeyboardShortcutCommandList<WorkspaceShortcutAction> list(
        workspaceCommandRegistry(),
        [&store](WorkspaceShortcutAction action) { return store.shortcut(action); });
    const QList<KeyboardShortcutCommandAction*> actions = list.body(host);
    KeyboardShortcutCommandAction::rebindWhenShortcutsChange(store, host, actions);
    return actions;
}

} // namespace velmora
