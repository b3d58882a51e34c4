/*
 * Fits the generic keyed store to interface actions by handing it the conversions between an
 * action and its raw value; the base classes do the storing and the matching.
 */
#include "InterfaceShortcutStore.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <utility>

namespace velmora {

InterfaceShortcutStore& InterfaceShortcutStore::shared() {
    return RootInstance<InterfaceShortcutStore>::installed("InterfaceShortcutStore");
}

InterfaceShortcutStore::InterfaceShortcutStore(std::shared_ptr<UserDefaultsStore> defaults,
                                               QString storageKey, QObject* parent)
    : KeyedShortcutStore(
          std::move(defaults), std::move(storageKey), "com.dantrel.InterfaceShortcutStore",
          QStringLiteral("interface"),
          [](InterfaceShortcutAction action) { return toRawValue(action); },
          [](const QString& name) { return interfaceShortcutActionFromRawValue(name); }, parent) {}

// If two bindings held the same chord, the first in member-name order would win:
// copyLatestTranscription before openSettings.
std::optional<InterfaceShortcutAction> InterfaceShortcutStore::action(quint16 keyCode,
                                                                      quint64 modifiers) const {
    return keyMatching(keyCode, modifiers);
}

} // namespace velmora
