#pragma once

#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCoreTests/Permissions/ScriptedPermissionSystem.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora::test {

// An input device as the inventory reports one.
inline AudioInputSourceDevice inputDevice(quint32 id, const QString& name, qint64 channels = 1,
                                          bool isDefault = false, bool isVirtual = false) {
    return AudioInputSourceDevice{id,
                                  QStringLiteral("source.%1").arg(id),
                                  QStringLiteral("source.%1").arg(id),
                                  name,
                                  channels,
                                  isDefault,
                                  isVirtual};
}

// The widget named `name` inside `parent`; fails the test when missing.
template <typename Widget>
Widget* child(const QObject& parent, const QString& name) {
    auto* found = parent.findChild<Widget*>(name);
    if (found == nullptr) {
        ADD_FAILURE() << "no child named " << name.toStdString();
    }
    return found;
}

} // namespace velmora::test
