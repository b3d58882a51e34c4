#pragma once

#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Onboarding/OnboardingBackendPreference.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Presentation/RecordingRecoveryAction.h"
#include "VelmoraCore/Text/Insertion/PasteIntoOtherApps.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// What the guided test dictation shows, derived afresh on every redraw: the
// engine the test will use, whether the platform recognizer stands in while
// the starter model downloads, the passing text, the status line and the
// fix a failed test offers.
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

// The one button a failed test offers beside the footer's "Try again".
struct FailureFix {
    enum class Kind {
        // Trying again is the way on (or the input recovery shows).
        none,
        // The chosen engine's model download ("Download again").
        downloadModel,
        // The place the failure's cause is set up ("Open Dictation Settings").
        openRecovery,
    };
    Kind kind = Kind::none;
    QString title{};
    std::optional<RecordingRecoveryAction> recovery{};

    bool operator==(const FailureFix&) const = default;
};

// First match wins: a chosen engine without a usable model offers its
// download (nothing while that download runs, its progress is the way on);
// an input that could not be
// opened has the input recovery instead; otherwise the failure's own
// recovery action, where it has one.
FailureFix failureFix(const RecordingFailure& failure, const DictationEngineReadiness& engine,
                      bool engineModelDownloading);

// Where the test's text goes, as the Output card says it.
struct OutputSummary {
    enum class Kind {
        // A road types the paste into the original app.
        inserts,
        // The desktop refused the road, or it failed: the clipboard until
        // the desktop lets this program type (Setup can ask it again).
        clipboardUntilAllowed,
        // This desktop offers no road at all: nothing can be enabled, the
        // clipboard is the only way.
        clipboardOnly,
    };
    Kind kind = Kind::inserts;
    QString text{};

    bool operator==(const OutputSummary&) const = default;
};

// Read from the road the program's delivery takes now (PasteIntoOtherApps).
OutputSummary outputSummary(const PasteIntoOtherApps::Status& paste);

} // namespace OnboardingVerificationRules
} // namespace velmora
