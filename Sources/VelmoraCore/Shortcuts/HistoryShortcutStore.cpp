/*
 * Specializes the generic keyed store for the Library actions. The constructor hands the base the
 * conversions between an action and its stored name, and the lookup of a pressed chord goes to the
 * base's keyMatching.
 */
#include "HistoryShortcutStore.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <utility>

namespace velmora {

HistoryShortcutStore& HistoryShortcutStore::shared() {
    return RootInstance<HistoryShortcutStore>::installed("HistoryShortcutStore");
}

// The lambdas pin toRawValue, an overloaded name, to the HistoryShortcutAction version.
HistoryShortcutStore::HistoryShortcutStore(std::shared_ptr<UserDefaultsStore> defaults,
                                           QString storageKey, QObject* parent)
    : KeyedShortcutStore(
          std::move(defaults), std::move(storageKey), "com.dantrel.HistoryShortcutStore",
          QStringLiteral("history"),
          [](HistoryShortcutAction action) { return toRawValue(action); },
          [](const QString& name) { return historyShortcutActionFromRawValue(name); }, parent) {}

std::optional<HistoryShortcutAction> HistoryShortcutStore::action(quint16 keyCode,
                                                                  quint64 modifiers) const {
    return keyMatching(keyCode, modifiers);
}

} // namespace velmora
