#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The texts that explain the privacy permissions: the microphone is required,
// paste access and keyboard access are optional upgrades. The composing
// functions take the missing optional permissions by name (PermissionNames:
// "Paste Access", "Keyboard Access"), compared as whole lists in order.
namespace velmora::PermissionExperienceCopy {

QString requiredVsOptionalSummary();
QString microphoneOnlyRequiredCallout();
QString accessibilityRowTitle();
QString accessibilityRowSubtitle();
std::optional<QString> accessibilityRowBadge();
QString accessibilityDeniedHint();

// "Recording is ready." when nothing is missing, else "Recording is ready
// now. " and the upgrade sentence.
QString optionalUpgradeSummary(const QStringList& missingOptionalPermissions);
// Suggests enabling the missing optional permissions later.
QString upgradeSentence(const QStringList& missingOptionalPermissions);
// Says the microphone is required, then what the missing optional
// permissions would add later.
QString microphoneBlockingSummary(const QStringList& recommendedPermissions);

} // namespace velmora::PermissionExperienceCopy
