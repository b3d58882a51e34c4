#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora {

class UserDefaultsStore;

// Tells which of a fixed list of keys really changed since the last look.
// The store signals every write, also writes of an unchanged value; the
// detector compares the stored values' texts with those it saw last time.
// An absent key and a stored empty text look the same.
class PreferencesChangeDetector {
public:
    // The values seen at one look: key to the text of its stored value, ""
    // when absent.
    struct Snapshot {
        QMap<QString, QString> values;
        bool operator==(const Snapshot&) const = default;
    };

    // Takes the first snapshot at once.
    PreferencesChangeDetector(QStringList keys, std::shared_ptr<const UserDefaultsStore> defaults);

    // The settings the application shell re-applies when they change.
    static QStringList applicationWatchedKeys();

    const QStringList& keys() const { return keys_; }
    const Snapshot& lastSnapshot() const { return lastSnapshot_; }

    // The watched keys whose text differs from the last snapshot, which the
    // current values then replace.
    QSet<QString> changedKeys();

private:
    Snapshot takeSnapshot() const;

    QStringList keys_;
    std::shared_ptr<const UserDefaultsStore> defaults_;
    Snapshot lastSnapshot_;
};

} // namespace velmora
