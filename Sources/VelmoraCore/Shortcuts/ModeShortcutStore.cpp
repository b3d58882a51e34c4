/*
 * Fits the generic keyed store to mode identifiers, with UUID text as the member name.
 */
#include "ModeShortcutStore.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <utility>

namespace velmora {

ModeShortcutStore& ModeShortcutStore::shared() {
    return RootInstance<ModeShortcutStore>::installed("ModeShortcutStore");
}

// A stored name is parsed to a UUID and written out again by this pair of functions, so a
// lower-case name is matched to the same mode as its upper-case form, and text that is no UUID
// names no mode.
ModeShortcutStore::ModeShortcutStore(std::shared_ptr<UserDefaultsStore> defaults,
                                     QString storageKey, QObject* parent)
    : KeyedShortcutStore(std::move(defaults), std::move(storageKey),
                         "com.dantrel.ModeShortcutStore", QStringLiteral("mode"),
                         &UUIDStringSupport::canonicalString, &UUIDStringSupport::uuidFromString,
                         parent) {}

std::optional<QUuid> ModeShortcutStore::modeID(quint16 keyCode, quint64 modifiers) const {
    return keyMatching(keyCode, modifiers);
}

} // namespace velmora
