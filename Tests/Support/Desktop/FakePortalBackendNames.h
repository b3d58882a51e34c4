#pragma once

#include <QDBusObjectPath>
#include <QString>
#include <QVariant>

namespace velmora::test::fakePortalBackend {

// The names every backend of the tests' portal frontend answers under.
inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString sessionInterface = QStringLiteral("org.freedesktop.impl.portal.Session");
inline const QString requestInterface = QStringLiteral("org.freedesktop.impl.portal.Request");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The object path a call carries as its argument.
inline QString pathArgument(const QVariant& argument) {
    return argument.value<QDBusObjectPath>().path();
}

} // namespace velmora::test::fakePortalBackend
