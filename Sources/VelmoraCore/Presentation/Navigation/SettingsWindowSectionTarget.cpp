/*
 * Turns section targets into raw values and back; the reverse lookup searches
 * allSettingsWindowSectionTargets, so a new target must join that array as well as the switch.
 */
#include "SettingsWindowSectionTarget.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(SettingsWindowSectionTarget target) {
    switch (target) {
    case SettingsWindowSectionTarget::speechEngine:
        return QStringLiteral("speech-engine");
    case SettingsWindowSectionTarget::localModels:
        return QStringLiteral("local-models");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<SettingsWindowSectionTarget>
settingsWindowSectionTargetFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allSettingsWindowSectionTargets, rawValue);
}

} // namespace velmora
