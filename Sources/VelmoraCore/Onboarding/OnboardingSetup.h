#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionEnginePreference.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Onboarding/OnboardingBackendPreference.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProvider.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// How the engine chosen during onboarding becomes the stored preference, and
// how onboarding is marked done and reset.
namespace velmora::OnboardingSetup {

// Written to "onboardedProductSeries" when onboarding is done.
inline constexpr QLatin1StringView currentProductSeries{"1.0"};
// The cloud provider offered first.
inline constexpr QLatin1StringView defaultCloudBackendStorageValue{"OpenAI"};

// Whether the keychain holds an API key for the provider (reading it also
// moves a legacy key forward); APIKeyManager::hasAPIKey in the application.
using StoredAPIKeyCheck = std::function<bool(CloudProvider provider)>;

// The configured provider name unchanged, else the first of OpenAI, Deepgram
// and Groq with a stored key; none when neither.
std::optional<QString>
preferredCloudProviderName(const std::optional<QString>& configuredCloudBackendStorageValue,
                           const StoredAPIKeyCheck& hasStoredAPIKey);

// Off in local-only mode and without cloud consent; otherwise whether a
// preferred cloud provider exists.
bool cloudChoiceAvailable(const std::optional<QString>& configuredCloudBackendStorageValue,
                          bool localOnlyMode, bool cloudConsentAcknowledged,
                          const StoredAPIKeyCheck& hasStoredAPIKey);

// Automatic stays automatic; the hosted choice needs a signed-in account; the
// cloud choice becomes the preference of the preferred provider's backend,
// automatic when there is none or its name is no backend.
TranscriptionEnginePreference
resolvedEnginePreference(OnboardingBackendPreference preference,
                         const std::optional<QString>& configuredCloudBackendStorageValue,
                         bool isSignedIn, const StoredAPIKeyCheck& hasStoredAPIKey);

// Stores the resolved preference under "transcriptionEnginePreference", true
// under "hasCompletedOnboarding" and "1.0" under "onboardedProductSeries", in
// that order, and returns the preference stored.
TranscriptionEnginePreference
persist(OnboardingBackendPreference preference, UserDefaultsStore& defaults,
        const std::optional<QString>& configuredCloudBackendStorageValue, bool isSignedIn,
        const StoredAPIKeyCheck& hasStoredAPIKey);

// Removes "hasCompletedOnboarding" and "onboardedProductSeries" so onboarding
// runs again; the engine preference stays.
void reset(UserDefaultsStore& defaults);

// Automatic with no Whisper model installed: start downloading the starter
// model ahead.
bool shouldStartStarterPredownload(const QList<WhisperModel>& installedModels,
                                   OnboardingBackendPreference backendPref);

} // namespace velmora::OnboardingSetup
