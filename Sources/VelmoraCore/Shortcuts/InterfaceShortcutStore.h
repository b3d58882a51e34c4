#pragma once

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutAction.h"
#include "VelmoraCore/Shortcuts/KeyedShortcutStore.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace velmora {

// The user's chords for the application interface actions, stored under
// "interfaceShortcuts".
class InterfaceShortcutStore final : public KeyedShortcutStore<InterfaceShortcutAction> {
public:
    static constexpr QLatin1StringView defaultStorageKey = AppPreferencesKeys::interfaceShortcuts;

    // Over the application's own user defaults and defaultStorageKey.
    static InterfaceShortcutStore& shared();

    InterfaceShortcutStore(std::shared_ptr<UserDefaultsStore> defaults, QString storageKey,
                           QObject* parent = nullptr);

    // The action whose chord is the pressed one.
    std::optional<InterfaceShortcutAction> action(quint16 keyCode, quint64 modifiers) const;
};

} // namespace velmora
