/*
 * Fits the keyed store to the workspace actions: the constructor hands the base its storage, log
 * naming and name conversions, and action() finds the action for a pressed chord. Opening the
 * matching tab is left to the caller, which can get it from targetTab().
 */
#include "WorkspaceShortcutStore.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <utility>

namespace velmora {

// Asks RootInstance for the installed store; this method builds none itself.
WorkspaceShortcutStore& WorkspaceShortcutStore::shared() {
    return RootInstance<WorkspaceShortcutStore>::installed("WorkspaceShortcutStore");
}

// The two conversions must be inverses, or a saved binding would not come back under its own
// action.
WorkspaceShortcutStore::WorkspaceShortcutStore(std::shared_ptr<UserDefaultsStore> defaults,
                                               QString storageKey, QObject* parent)
    : KeyedShortcutStore(
          std::move(defaults), std::move(storageKey), "com.dantrel.WorkspaceShortcutStore",
          QStringLiteral("workspace"),
          [](WorkspaceShortcutAction action) { return toRawValue(action); },
          [](const QString& name) { return workspaceShortcutActionFromRawValue(name); }, parent) {}

std::optional<WorkspaceShortcutAction> WorkspaceShortcutStore::action(quint16 keyCode,
                                                                      quint64 modifiers) const {
    return keyMatching(keyCode, modifiers);
}

} // namespace velmora
