#pragma once

#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Onboarding/OnboardingBackendPreference.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// What the guided test dictation shows, derived afresh on every redraw: the
// engine the test will use, whether the platform recognizer stands in while
// the starter model downloads, the passing text and the status line.
namespace OnboardingVerificationRules {

struct EngineInputs {
    OnboardingBackendPreference preference = OnboardingBackendPreference::automatic;
    QList<WhisperModel> downloadedModels{};
    std::optional<WhisperModel> activeModel{};
    bool platformRecognizerAvailable = false;
    // "OpenAI", "Deepgram" or "Groq": the first provider with a key.
    std::optional<QString> configuredCloudBackendStorageValue{};
};

// "Whisper · <model>" (the active model, else the starter model while none
// is downloaded, else the first downloaded), the cloud provider's name or
// "Cloud provider", or "Dantrel Cloud".
QString engineSummary(const EngineInputs& inputs);

// The automatic route, the starter model not downloaded and the platform
// recognizer available.
bool isUsingAppleSpeechWhileStarterDownloads(OnboardingBackendPreference preference,
                                             bool starterDownloaded,
                                             bool platformRecognizerAvailable);

// The passing text trimmed; none when absent or blank.
std::optional<QString> firstDictationPreview(const std::optional<QString>& verifiedPreview);

// The failure the step shows once the recording state has changed: the
// failure of an attempt that just failed; none once another dictation is
// under way; otherwise the one shown before, so a failure outlives the
// state's return to idle. An error seen before any attempt is not the
// test's.
std::optional<RecordingFailure> shownFailure(const std::optional<RecordingFailure>& shown,
                                             bool verificationAttempted,
                                             const RecordingState& recordingState);

// The status line's cases, first match wins: a passed test, a recording, a
// processing dictation, the failure kept from the last attempt, else the
// tip.
enum class StatusLine { success, recording, processing, failure, tip };

StatusLine statusLine(bool hasVerifiedFirstDictation, bool showsFailure,
                      const RecordingState& recordingState);
// The text of every case but the failure, which shows the failure itself.
QString statusText(StatusLine line);

} // namespace OnboardingVerificationRules
} // namespace velmora
