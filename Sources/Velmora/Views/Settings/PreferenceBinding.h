#pragma once

#include "SettingsBinding.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QString>

#include <memory>
#include <utility>

namespace velmora::PreferenceBinding {

// A settings control over one Boolean setting: it shows the stored Boolean,
// or `fallback` while the key is absent or holds another kind, and writes
// every change to the key at once.
inline SettingsBinding<bool> boolean(std::shared_ptr<UserDefaultsStore> defaults, QString key,
                                     bool fallback) {
    return {[defaults, key, fallback] {
                const QVariant value = defaults->object(key);
                return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
            },
            [defaults, key](const bool& on) {
                defaults->setBoolean(key, on);
            }};
}

} // namespace velmora::PreferenceBinding
