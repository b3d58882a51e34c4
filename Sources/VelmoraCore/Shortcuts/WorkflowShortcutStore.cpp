/*
 * Fits the keyed store to the workflow actions: the constructor supplies the log category, the
 * noun for log messages and the conversions between action and stored name, and action() looks up
 * a pressed chord.
 */
#include "WorkflowShortcutStore.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <utility>

namespace velmora {

WorkflowShortcutStore& WorkflowShortcutStore::shared() {
    return RootInstance<WorkflowShortcutStore>::installed("WorkflowShortcutStore");
}

// The category must be a string literal or live as long, since the base keeps the pointer. The
// second conversion gives none for an unknown name, which drops that entry on loading.
WorkflowShortcutStore::WorkflowShortcutStore(std::shared_ptr<UserDefaultsStore> defaults,
                                             QString storageKey, QObject* parent)
    : KeyedShortcutStore(
          std::move(defaults), std::move(storageKey), "com.dantrel.WorkflowShortcutStore",
          QStringLiteral("workflow"),
          [](WorkflowShortcutAction action) { return toRawValue(action); },
          [](const QString& name) { return workflowShortcutActionFromRawValue(name); }, parent) {}

std::optional<WorkflowShortcutAction> WorkflowShortcutStore::action(quint16 keyCode,
                                                                    quint64 modifiers) const {
    return keyMatching(keyCode, modifiers);
}

} // namespace velmora
