/*
 * Turns an action item's status into its stored text and back; the way back works from
 * allActionItemStatuses, so a new case belongs in that array as well as in the switch.
 */
#include "ActionItemStatus.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(ActionItemStatus value) {
    switch (value) {
    case ActionItemStatus::open:
        return QStringLiteral("open");
    case ActionItemStatus::completed:
        return QStringLiteral("completed");
    case ActionItemStatus::carried:
        return QStringLiteral("carried");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<ActionItemStatus> actionItemStatusFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allActionItemStatuses, rawValue);
}

} // namespace velmora
