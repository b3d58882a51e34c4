#pragma once

#include "VelmoraCore/Shortcuts/ShortcutStore.h"

#include <QMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

// A shortcut store keyed by an action enumeration or a mode identifier. Each
// key is stored under its member name (an action's raw value, a mode's
// upper-case UUID text); stored names that name no key are dropped on load
// and vanish at the next save.
template <typename Key>
class KeyedShortcutStore : public ShortcutStore {
public:
    using ShortcutMap = QMap<Key, ModeShortcut>;

    ShortcutMap shortcuts() const {
        ShortcutMap typed;
        const ModeShortcutMap& named = namedShortcuts();
        for (auto entry = named.cbegin(); entry != named.cend(); ++entry) {
            if (const std::optional<Key> key = keyNamed_(entry.key())) {
                typed.insert(*key, entry.value());
            }
        }
        return typed;
    }

    std::optional<ModeShortcut> shortcut(const Key& key) const {
        return shortcutNamed(nameOf_(key));
    }

    // Binds the chord to key, taking it from any other key that holds it;
    // none clears key's chord. Saved before this returns.
    void setShortcut(const std::optional<ModeShortcut>& shortcut, const Key& key) {
        setShortcutNamed(shortcut, nameOf_(key));
    }

protected:
    using NameOf = std::function<QString(const Key&)>;
    using KeyNamed = std::function<std::optional<Key>(const QString&)>;

    KeyedShortcutStore(std::shared_ptr<UserDefaultsStore> defaults, QString storageKey,
                       const char* logCategory, QString noun, NameOf nameOf, KeyNamed keyNamed,
                       QObject* parent)
        : ShortcutStore(std::move(defaults), std::move(storageKey),
                        Family{logCategory, std::move(noun), canonicalName(nameOf, keyNamed)},
                        parent)
        , nameOf_(std::move(nameOf))
        , keyNamed_(std::move(keyNamed)) {}

    // The key of the first binding, in member-name order, whose chord is the
    // pressed one; none when none is, or when that member names no key.
    std::optional<Key> keyMatching(quint16 keyCode, quint64 modifiers) const {
        const std::optional<QString> name = nameMatching(keyCode, modifiers);
        if (!name) {
            return std::nullopt;
        }
        return keyNamed_(*name);
    }

private:
    static CanonicalName canonicalName(const NameOf& nameOf, const KeyNamed& keyNamed) {
        return [nameOf, keyNamed](const QString& storedName) -> std::optional<QString> {
            const std::optional<Key> key = keyNamed(storedName);
            if (!key) {
                return std::nullopt;
            }
            return nameOf(*key);
        };
    }

    const NameOf nameOf_;
    const KeyNamed keyNamed_;
};

} // namespace velmora
