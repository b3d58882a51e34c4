#pragma once

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Shortcuts/KeyedShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutAction.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace velmora {

// The user's chords for the workspace navigation actions, stored under
// "workspaceShortcuts".
class WorkspaceShortcutStore final : public KeyedShortcutStore<WorkspaceShortcutAction> {
public:
    static constexpr QLatin1StringView defaultStorageKey = AppPreferencesKeys::workspaceShortcuts;

    // Over the application's own user defaults and defaultStorageKey.
    static WorkspaceShortcutStore& shared();

    WorkspaceShortcutStore(std::shared_ptr<UserDefaultsStore> defaults, QString storageKey,
                           QObject* parent = nullptr);

    // The action whose chord is the pressed one.
    std::optional<WorkspaceShortcutAction> action(quint16 keyCode, quint64 modifiers) const;
};

} // namespace velmora
