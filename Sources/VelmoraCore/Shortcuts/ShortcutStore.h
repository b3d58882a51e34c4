#pragma once

#include "VelmoraCore/Shortcuts/ModeShortcut.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class UserDefaultsStore;

// What the shortcut stores have in common: a map from member name to chord,
// loaded once from a data value of the user defaults and written back, as
// one compact JSON object, after every change. Chords are compared by key
// code and the shift, control, option and command bits only; within one
// store a chord belongs to at most one name, binding it to a second name
// takes it from the first. The stores never reload: a change another writer
// makes to the entry is overwritten by the next save. Main thread only.
//
// The typed stores (KeyedShortcutStore) turn their keys into member names
// and back; this class sees canonical member names only.
class ShortcutStore : public QObject {
    Q_OBJECT

public:
    ~ShortcutStore() override;

    UserDefaultsStore& defaults() const { return *defaults_; }
    const QString& storageKey() const { return storageKey_; }

Q_SIGNALS:
    // After every change of the map, also when a clear found nothing to
    // remove. Binding a chord changes the map twice (the chord is taken from
    // its old owners, then bound), so it is emitted twice.
    void shortcutsChanged();

protected:
    // The stored member name as the store writes it, or none for a name the
    // store drops (no action of that name, no UUID text).
    using CanonicalName = std::function<std::optional<QString>(const QString& storedName)>;

    struct Family {
        // The log category, "com.dantrel.<store type name>"; must outlive
        // the store (a string literal).
        const char* logCategory;
        // What the log messages call the bindings: "history" gives "Failed
        // to decode history shortcuts: ...".
        QString noun;
        CanonicalName canonicalName;
    };

    // Loads the map at once; an entry that does not decode is logged and
    // left as it is until the next save.
    ShortcutStore(std::shared_ptr<UserDefaultsStore> defaults, QString storageKey, Family family,
                  QObject* parent = nullptr);

    const ModeShortcutMap& namedShortcuts() const { return shortcuts_; }
    std::optional<ModeShortcut> shortcutNamed(const QString& name) const;
    // Binds (or, with none, clears) the name's chord, then saves.
    void setShortcutNamed(const std::optional<ModeShortcut>& shortcut, const QString& name);
    // The first name, in name order, whose chord is the pressed one.
    std::optional<QString> nameMatching(quint16 keyCode, quint64 modifiers) const;

private:
    void load();
    void save() const;

    const std::shared_ptr<UserDefaultsStore> defaults_;
    const QString storageKey_;
    const Family family_;
    const QLoggingCategory log_;
    ModeShortcutMap shortcuts_;
};

} // namespace velmora
