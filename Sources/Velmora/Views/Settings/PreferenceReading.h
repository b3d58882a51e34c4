#pragma once

#include "SettingsBinding.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <memory>

// Typed reads of one stored setting for the settings sections: a value of
// the expected kind as stored, `fallback` while the key is absent or holds
// another kind (a text where a number belongs reads as the default, never
// as a converted number).
namespace velmora::PreferenceReading {

inline QString text(const UserDefaultsStore& defaults, const QString& key,
                    const QString& fallback) {
    const QVariant value = defaults.object(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// An integer or a double as stored.
inline double number(const UserDefaultsStore& defaults, const QString& key, double fallback) {
    return defaults.storedNumber(key).value_or(fallback);
}

// An integer as stored; a double cut to its integer part, as the readers of
// integer settings take it.
inline qint64 integer(const UserDefaultsStore& defaults, const QString& key, qint64 fallback) {
    const QVariant value = defaults.object(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(value.toDouble()) ? static_cast<qint64>(value.toDouble()) : fallback;
    default:
        return fallback;
    }
}

// A menu, picker or slider over a stored text or number: it reads as above
// and writes every choice to the key at once.
inline SettingsBinding<QString> textBinding(std::shared_ptr<UserDefaultsStore> defaults,
                                            QString key, QString fallback) {
    return {[defaults, key, fallback] { return text(*defaults, key, fallback); },
            [defaults, key](const QString& chosen) {
                defaults->setString(key, chosen);
            }};
}

inline SettingsBinding<double> numberBinding(std::shared_ptr<UserDefaultsStore> defaults,
                                             QString key, double fallback) {
    return {[defaults, key, fallback] { return number(*defaults, key, fallback); },
            [defaults, key](const double& chosen) {
                defaults->setNumber(key, chosen);
            }};
}

} // namespace velmora::PreferenceReading
