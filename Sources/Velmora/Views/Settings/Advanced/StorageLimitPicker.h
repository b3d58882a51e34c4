#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <memory>

namespace velmora {

class UserDefaultsStore;

// A menu of storage limits in megabytes over one setting: each entry shows
// its limit's label ("Unlimited" for 0) and choosing one writes it at once.
// A stored value that is not among the options is shown as one more entry
// and kept until the user chooses another; the menu follows the setting
// when something else changes it.
class StorageLimitPicker : public QComboBox {
    Q_OBJECT

public:
    StorageLimitPicker(std::shared_ptr<UserDefaultsStore> defaults, QString key, qint64 fallback,
                       QList<qint64> options, QWidget* parent = nullptr);

    // The stored limit, or the fallback while none is stored.
    qint64 storedValue() const;

private:
    void showStoredValue();

    const std::shared_ptr<UserDefaultsStore> defaults_;
    const QString key_;
    const qint64 fallback_;
    const QList<qint64> options_;
};

} // namespace velmora
