/*
 * Translates a portal's answer into a status, a line for the log and the session's path.
 */
#include "PortalResponse.h"

#include <QDBusObjectPath>

namespace velmora {

PortalResponse::Status PortalResponse::statusFromCode(std::uint32_t code) {
    switch (code) {
    case 0:
        return Status::success;
    case 1:
        return Status::cancelled;
    // Code 2 and a code such as 7 both end up here.
    default:
        return Status::endedOtherwise;
    }
}

QString PortalResponse::describeFailure(const QString& step) const {
    switch (status) {
    case Status::success:
        return {};
    case Status::cancelled:
        return step + QStringLiteral(" was cancelled");
    case Status::endedOtherwise:
        return step + QStringLiteral(" was refused");
    case Status::callFailed:
        return step + QStringLiteral(" failed: ") + error;
    case Status::timedOut:
        return step + QStringLiteral(" got no answer in time");
    }
    // Reached only when `status` holds a value outside the enumerators.
    return step;
}

QString PortalResponse::sessionHandle() const {
    return pathIn(results.value(QStringLiteral("session_handle")));
}

// An object path is unwrapped by its own type, and other values go through toString(). An absent
// result is an invalid variant, which gives an empty string.
QString PortalResponse::pathIn(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

} // namespace velmora
