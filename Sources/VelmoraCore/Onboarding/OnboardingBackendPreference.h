/*
 * Defines the engine choices of onboarding and their conversion to and from text.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The engine choice onboarding offers.
enum class OnboardingBackendPreference {
    automatic,
    cloud,
    hostedCloud,
};

// Kept by hand beside the enum: parsing searches this list, so a new enumerator has to be added
// here too.
inline constexpr std::array allOnboardingBackendPreferences{
    OnboardingBackendPreference::automatic,
    OnboardingBackendPreference::cloud,
    OnboardingBackendPreference::hostedCloud,
};

QString toRawValue(OnboardingBackendPreference preference);
std::optional<OnboardingBackendPreference>
onboardingBackendPreferenceFromRawValue(const QString& rawValue);

} // namespace velmora
