#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The path by which a transcription was produced; only a live recording
// completes the onboarding test dictation. Encoded as its raw value.
enum class OnboardingCompletionSource {
    liveRecording,
    commandMode,
    agentMode,
    manualFileTranscription,
    watchFolderTranscription,
    historyRetranscription,
};

inline constexpr std::array allOnboardingCompletionSources{
    OnboardingCompletionSource::liveRecording,
    OnboardingCompletionSource::commandMode,
    OnboardingCompletionSource::agentMode,
    OnboardingCompletionSource::manualFileTranscription,
    OnboardingCompletionSource::watchFolderTranscription,
    OnboardingCompletionSource::historyRetranscription,
};

QString toRawValue(OnboardingCompletionSource source);
std::optional<OnboardingCompletionSource>
onboardingCompletionSourceFromRawValue(const QString& rawValue);

} // namespace velmora
