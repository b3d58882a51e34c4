#include "HistoryPersistenceRepairError.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

namespace velmora {

namespace {

QString messageOf(HistoryPersistenceRepairError::Kind kind) {
    switch (kind) {
    case HistoryPersistenceRepairError::Kind::repairUnavailable:
        return QStringLiteral("The saved Library store can only be reset while ") +
               AppBranding::displayName + QStringLiteral(" is already in recovery mode.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

HistoryPersistenceRepairError::HistoryPersistenceRepairError(Kind kind)
    : std::runtime_error(messageOf(kind).toStdString()), kind_(kind) {}

QString HistoryPersistenceRepairError::message() const {
    return messageOf(kind_);
}

} // namespace velmora
