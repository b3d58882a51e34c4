/*
 * Converts the onboarding engine choice to its text form and back, with no value for a text that
 * matches none.
 */
#include "OnboardingBackendPreference.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(OnboardingBackendPreference preference) {
    switch (preference) {
    case OnboardingBackendPreference::automatic:
        return QStringLiteral("automatic");
    case OnboardingBackendPreference::cloud:
        return QStringLiteral("cloud");
    case OnboardingBackendPreference::hostedCloud:
        return QStringLiteral("hostedCloud");
    }
    // The switch has no default case, so compilers can warn when an enumerator is left out;
    // control must not get here.
    Q_UNREACHABLE();
    return {};
}

std::optional<OnboardingBackendPreference>
onboardingBackendPreferenceFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allOnboardingBackendPreferences, rawValue);
}

} // namespace velmora
