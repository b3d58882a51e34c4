/*
 * Turns the choice made during onboarding into an engine preference and writes it, with the
 * completion markers, to the defaults store. persist calls resolvedEnginePreference, which for the
 * cloud choice asks preferredCloudProviderName for a name and maps that name to a backend.
 * cloudChoiceAvailable uses the same provider lookup, so offering the cloud choice and resolving
 * it rest on one rule. No state is kept between calls: the store, the sign-in state and the key
 * check all come in as arguments.
 */
#include "OnboardingSetup.h"

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

namespace velmora::OnboardingSetup {

std::optional<QString>
preferredCloudProviderName(const std::optional<QString>& configuredCloudBackendStorageValue,
                           const StoredAPIKeyCheck& hasStoredAPIKey) {
    // A configured name wins without a key check and without validation, so even a name that
    // matches no backend is returned; resolvedEnginePreference handles that case.
    if (configuredCloudBackendStorageValue) {
        return configuredCloudBackendStorageValue;
    }
    // The order of allCloudProviders decides when several keys are stored. The loop stops at the
    // first hit, so later providers are not checked.
    for (const auto provider : allCloudProviders) {
        if (hasStoredAPIKey(provider)) {
            return toRawValue(provider);
        }
    }
    return std::nullopt;
}

bool cloudChoiceAvailable(const std::optional<QString>& configuredCloudBackendStorageValue,
                          bool localOnlyMode, bool cloudConsentAcknowledged,
                          const StoredAPIKeyCheck& hasStoredAPIKey) {
    // Tested first so that no stored key is looked up when the cloud is ruled out anyway.
    if (localOnlyMode || !cloudConsentAcknowledged) {
        return false;
    }
    return preferredCloudProviderName(configuredCloudBackendStorageValue, hasStoredAPIKey)
        .has_value();
}

TranscriptionEnginePreference
resolvedEnginePreference(OnboardingBackendPreference preference,
                         const std::optional<QString>& configuredCloudBackendStorageValue,
                         bool isSignedIn, const StoredAPIKeyCheck& hasStoredAPIKey) {
    switch (preference) {
    case OnboardingBackendPreference::automatic:
        return TranscriptionEnginePreference::automatic;
    case OnboardingBackendPreference::hostedCloud:
        // Signed out, the hosted choice resolves to automatic, and persist stores that; the hosted
        // choice itself is not written down.
        return isSignedIn ? TranscriptionEnginePreference::dantrel
                          : TranscriptionEnginePreference::automatic;
    case OnboardingBackendPreference::cloud: {
        const auto providerName =
            preferredCloudProviderName(configuredCloudBackendStorageValue, hasStoredAPIKey);
        // Both a missing provider name and a name without a backend leave this empty, and the next
        // line turns either into automatic.
        const auto backend =
            providerName ? transcriptionBackendFromRawValue(*providerName) : std::nullopt;
        return backend ? preferenceForBackend(*backend) : TranscriptionEnginePreference::automatic;
    }
    }
    // Promises the compiler that preference is one of the cases above. Any other value is
    // undefined behaviour in a release build, so a new enumerator needs its own case.
    Q_UNREACHABLE();
    return TranscriptionEnginePreference::automatic;
}

TranscriptionEnginePreference
persist(OnboardingBackendPreference preference, UserDefaultsStore& defaults,
        const std::optional<QString>& configuredCloudBackendStorageValue, bool isSignedIn,
        const StoredAPIKeyCheck& hasStoredAPIKey) {
    // Resolved before the first write, so the key check runs while the store is still untouched.
    const TranscriptionEnginePreference resolved = resolvedEnginePreference(
        preference, configuredCloudBackendStorageValue, isSignedIn, hasStoredAPIKey);
    defaults.setString(AppPreferencesKeys::transcriptionEnginePreference, toRawValue(resolved));
    defaults.setBoolean(AppPreferencesKeys::hasCompletedOnboarding, true);
    defaults.setString(AppPreferencesKeys::onboardedProductSeries, currentProductSeries);
    return resolved;
}

void reset(UserDefaultsStore& defaults) {
    defaults.removeObject(AppPreferencesKeys::hasCompletedOnboarding);
    defaults.removeObject(AppPreferencesKeys::onboardedProductSeries);
}

bool shouldStartStarterPredownload(const QList<WhisperModel>& installedModels,
                                   OnboardingBackendPreference backendPref) {
    // One installed model of any kind is enough to skip the download; the other choices skip it
    // even when the list is empty.
    return backendPref == OnboardingBackendPreference::automatic && installedModels.isEmpty();
}

} // namespace velmora::OnboardingSetup
