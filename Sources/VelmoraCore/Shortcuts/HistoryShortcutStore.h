#pragma once

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutAction.h"
#include "VelmoraCore/Shortcuts/KeyedShortcutStore.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace velmora {

// The user's chords for the Library list and search actions, stored under
// "historyShortcuts".
class HistoryShortcutStore final : public KeyedShortcutStore<HistoryShortcutAction> {
public:
    static constexpr QLatin1StringView defaultStorageKey = AppPreferencesKeys::historyShortcuts;

    // Over the application's own user defaults and defaultStorageKey.
    static HistoryShortcutStore& shared();

    HistoryShortcutStore(std::shared_ptr<UserDefaultsStore> defaults, QString storageKey,
                         QObject* parent = nullptr);

    // The action whose chord is the pressed one.
    std::optional<HistoryShortcutAction> action(quint16 keyCode, quint64 modifiers) const;
};

} // namespace velmora
