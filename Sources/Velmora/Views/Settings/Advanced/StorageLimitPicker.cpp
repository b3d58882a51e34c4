/*
 * Mirrors one stored setting as a combo box: a user's choice is written to the store, and the
 * store's change signal rebuilds the entries.
 */
#include "StorageLimitPicker.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Settings/Advanced/DataStorageSettings.h"

#include <QSignalBlocker>

#include <utility>

namespace velmora {

StorageLimitPicker::StorageLimitPicker(std::shared_ptr<UserDefaultsStore> defaults, QString key,
                                       qint64 fallback, QList<qint64> options, QWidget* parent)
    : QComboBox(parent)
    , defaults_(std::move(defaults))
    , key_(std::move(key))
    , fallback_(fallback)
    , options_(std::move(options)) {
    showStoredValue();
    // `activated` is emitted for choices by the user, not for setCurrentIndex(), so showing a
    // value never writes it back.
    connect(this, &QComboBox::activated, this,
            [this](int index) { defaults_->setInteger(key_, itemData(index).toLongLong()); });
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, [this](const QString& key) {
        if (key == key_) {
            showStoredValue();
        }
    });
}

qint64 StorageLimitPicker::storedValue() const {
    // Testing for presence first keeps a stored 0 distinct from a missing value.
    return defaults_->object(key_).isValid() ? defaults_->integer(key_) : fallback_;
}

void StorageLimitPicker::showStoredValue() {
    // Rebuilding passes through an empty list; blocking signals hides those intermediate index
    // changes from listeners.
    const QSignalBlocker blocker(this);
    const qint64 stored = storedValue();
    clear();
    QList<qint64> entries = options_;
    // With options 500 and 1000 and 750 stored, 750 becomes a third entry, so indexOf() below
    // always finds a match.
    if (!entries.contains(stored)) {
        entries.append(stored);
    }
    for (const qint64 megabytes : entries) {
        addItem(DataStorageSettings::storageLimitLabel(megabytes), QVariant::fromValue(megabytes));
    }
    setCurrentIndex(static_cast<int>(entries.indexOf(stored)));
}

} // namespace velmora
