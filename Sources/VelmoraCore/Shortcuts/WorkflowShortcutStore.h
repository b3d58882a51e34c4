#pragma once

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Shortcuts/KeyedShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutAction.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace velmora {

// The user's chords for the meeting capture and file import actions, stored under
// "workflowShortcuts".
class WorkflowShortcutStore final : public KeyedShortcutStore<WorkflowShortcutAction> {
public:
    static constexpr QLatin1StringView defaultStorageKey = AppPreferencesKeys::workflowShortcuts;

    // Over the application's own user defaults and defaultStorageKey.
    static WorkflowShortcutStore& shared();

    WorkflowShortcutStore(std::shared_ptr<UserDefaultsStore> defaults, QString storageKey,
                          QObject* parent = nullptr);

    // The action whose chord is the pressed one.
    std::optional<WorkflowShortcutAction> action(quint16 keyCode, quint64 modifiers) const;
};

} // namespace velmora
