#pragma once

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Shortcuts/KeyedShortcutStore.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace velmora {

// The user's chords for switching to a mode, keyed by the mode's identifier
// and stored under "modeShortcuts" with upper-case UUID texts as member
// names (any letter case is read). The store does not know which modes
// exist: the chord of a deleted mode stays until it is cleared or taken.
class ModeShortcutStore final : public KeyedShortcutStore<QUuid> {
public:
    static constexpr QLatin1StringView defaultStorageKey = AppPreferencesKeys::modeShortcuts;

    // Over the application's own user defaults and defaultStorageKey.
    static ModeShortcutStore& shared();

    ModeShortcutStore(std::shared_ptr<UserDefaultsStore> defaults, QString storageKey,
                      QObject* parent = nullptr);

    // The mode whose chord is the pressed one.
    std::optional<QUuid> modeID(quint16 keyCode, quint64 modifiers) const;
};

} // namespace velmora
