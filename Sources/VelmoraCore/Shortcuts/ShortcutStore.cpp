/*
 * Keeps a map from name to chord in memory and mirrors it to one user defaults entry. The
 * constructor fills the map through load(); after that, setShortcutNamed() changes it, signals and
 * writes the whole map with save(), while lookups read memory only. Names that
 * family_.canonicalName rejects are skipped on loading, so they vanish from the entry at the next
 * save.
 */
#include "ShortcutStore.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <utility>

namespace velmora {

// log_ takes its category from family_, so family_ must stay declared ahead of log_. load() uses
// both and therefore runs in the body.
ShortcutStore::ShortcutStore(std::shared_ptr<UserDefaultsStore> defaults, QString storageKey,
                             Family family, QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , storageKey_(std::move(storageKey))
    , family_(std::move(family))
    , log_(family_.logCategory) {
    load();
}

ShortcutStore::~ShortcutStore() = default;

std::optional<ModeShortcut> ShortcutStore::shortcutNamed(const QString& name) const {
    const auto found = shortcuts_.constFind(name);
    if (found == shortcuts_.cend()) {
        return std::nullopt;
    }
    return found.value();
}

void ShortcutStore::setShortcutNamed(const std::optional<ModeShortcut>& shortcut,
                                     const QString& name) {
    if (!shortcut) {
        shortcuts_.remove(name);
        Q_EMIT shortcutsChanged();
        save();
        return;
    }
    // Removes the name's old chord and any other name's equal chord in one pass: binding "a" to
    // the chord "b" holds leaves "a" as its only owner.
    shortcuts_.removeIf([&](const ModeShortcutMap::iterator& entry) {
        return entry.key() == name || ShortcutStoreLookup::isSameChord(entry.value(), *shortcut);
    });
    // Directly connected listeners see the map here without the new binding, and the stored entry
    // is still the old one.
    Q_EMIT shortcutsChanged();
    shortcuts_.insert(name, *shortcut);
    Q_EMIT shortcutsChanged();
    save();
}

std::optional<QString> ShortcutStore::nameMatching(quint16 keyCode, quint64 modifiers) const {
    return ShortcutStoreLookup::firstMatchingName(keyCode, modifiers, shortcuts_);
}

void ShortcutStore::load() {
    const std::optional<QByteArray> data = defaults_->data(storageKey_);
    if (!data) {
        return;
    }
    ModeShortcutMap stored;
    try {
        stored = decodeModeShortcutMap(*data);
    } catch (const JsonReadError& error) {
        qCCritical(log_).noquote() << QStringLiteral("Failed to decode %1 shortcuts: %2")
                                          .arg(family_.noun, error.description());
        // shortcuts_ stays empty, so lookups find nothing until a chord is bound.
        return;
    }
    for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry) {
        if (const std::optional<QString> name = family_.canonicalName(entry.key())) {
            // If two stored names share a canonical name, the later one in map order replaces the
            // earlier.
            shortcuts_.insert(*name, entry.value());
        }
    }
}

void ShortcutStore::save() const {
    // Writing JSON from a map of plain values cannot fail, so the
    // "Failed to encode ... shortcuts" case has nothing to report here.
    defaults_->setData(storageKey_, encodeModeShortcutMap(shortcuts_));
}

} // namespace velmora
