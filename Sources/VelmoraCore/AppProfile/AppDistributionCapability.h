/*
 * Declares the vocabulary of features that the distribution channels are compared by, together
 * with a list for looping over it and conversions to and from text. The channel code decides which
 * of them a build offers.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// A feature that a distribution channel may or may not offer.
enum class AppDistributionCapability {
    basicDictation,
    localTranscription,
    meetingImport,
    liveMeetingMicCapture,
    systemAudioCapture,
    historyExport,
    autoPaste,
    perAppRules,
    agentMode,
    // The capability behind supportsCGEventTap.
    globalHotkeyEventTap,
    watchFolder,
    urlAutomation,
    managedFasterWhisperRuntime,
    finderExtension,
    hostedCloudTranscription,
    // The one capability that the direct channel lacks and the App Store channel has.
    appleSignIn,
};

// Kept by hand in step with the enumeration; the compiler does not check it. A capability left out
// here would be missing from supportedCapabilities even where supports returns true for it.
inline constexpr std::array allAppDistributionCapabilities{
    AppDistributionCapability::basicDictation,
    AppDistributionCapability::localTranscription,
    AppDistributionCapability::meetingImport,
    AppDistributionCapability::liveMeetingMicCapture,
    AppDistributionCapability::systemAudioCapture,
    AppDistributionCapability::historyExport,
    AppDistributionCapability::autoPaste,
    AppDistributionCapability::perAppRules,
    AppDistributionCapability::agentMode,
    AppDistributionCapability::globalHotkeyEventTap,
    AppDistributionCapability::watchFolder,
    AppDistributionCapability::urlAutomation,
    AppDistributionCapability::managedFasterWhisperRuntime,
    AppDistributionCapability::finderExtension,
    AppDistributionCapability::hostedCloudTranscription,
    AppDistributionCapability::appleSignIn,
};

QString toRawValue(AppDistributionCapability capability);
std::optional<AppDistributionCapability>
appDistributionCapabilityFromRawValue(const QString& rawValue);

} // namespace velmora
