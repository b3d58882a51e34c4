/*
 * Works out what the guided test dictation shows from values passed in, and keeps no state between
 * calls. The caller therefore holds the failure on display and hands it back to shownFailure at
 * each change of recording state. statusLine takes the presence of a failure as a plain flag, and
 * statusText puts the chosen case into words. Where conditions overlap, as in failureFix and
 * outputSummary, the order of the tests decides the result.
 */
#include "OnboardingVerificationRules.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

namespace velmora::OnboardingVerificationRules {

QString engineSummary(const EngineInputs& inputs) {
    switch (inputs.preference) {
    case OnboardingBackendPreference::automatic: {
        // Tested before the active model is looked at: with an empty download list and the
        // recognizer available, this text wins even if activeModel is set. Without the recognizer,
        // the code below names a Whisper model instead.
        if (inputs.downloadedModels.isEmpty() && inputs.platformRecognizerAvailable) {
            return QStringLiteral("Platform recognizer · Whisper model optional");
        }
        // The emptiness test guards front(), which must not be called on an empty list. With no
        // active model and downloads [A, B], the summary names A.
        const WhisperModel model = inputs.activeModel ? *inputs.activeModel
                                   : inputs.downloadedModels.isEmpty()
                                       ? WhisperModelCatalog::firstRunStarterModel()
                                       : inputs.downloadedModels.front();
        return QStringLiteral("Whisper · ") + model.displayName;
    }
    case OnboardingBackendPreference::cloud:
        // The fallback covers an absent value only; a string that is present is shown as it
        // stands.
        return inputs.configuredCloudBackendStorageValue.value_or(QStringLiteral("Cloud provider"));
    case OnboardingBackendPreference::hostedCloud:
        return QStringLiteral("Dantrel Cloud");
    }
    // Each case above returns, so a new preference needs a case of its own: running into
    // Q_UNREACHABLE is undefined behaviour in a release build. The return after it only satisfies
    // compilers that expect one.
    Q_UNREACHABLE();
    return QString();
}

bool isUsingAppleSpeechWhileStarterDownloads(OnboardingBackendPreference preference,
                                             bool starterDownloaded,
                                             bool platformRecognizerAvailable) {
    return preference == OnboardingBackendPreference::automatic && !starterDownloaded &&
           platformRecognizerAvailable;
}

// Blank text counts as no text: "  hello " becomes "hello", while "   " gives nullopt just as an
// absent preview does.
std::optional<QString> firstDictationPreview(const std::optional<QString>& verifiedPreview) {
    if (!verifiedPreview) {
        return std::nullopt;
    }
    QString trimmed = verifiedPreview->trimmed();
    // The explicit optional gives both branches a common type, which std::nullopt and a bare
    // QString lack.
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(std::move(trimmed));
}

std::optional<RecordingFailure> shownFailure(const std::optional<RecordingFailure>& shown,
                                             bool verificationAttempted,
                                             const RecordingState& recordingState) {
    switch (recordingState.stateCase()) {
    case RecordingState::Case::error:
        // Both conditions must hold to replace the failure on display. An error state that carries
        // no failure keeps the earlier one rather than clearing it.
        return verificationAttempted && recordingState.failure() ? recordingState.failure() : shown;
    case RecordingState::Case::starting:
    case RecordingState::Case::recording:
    case RecordingState::Case::paused:
    case RecordingState::Case::processing:
        // Clearing begins at starting, so the old message is gone before any audio is recorded,
        // and it stays gone through a pause and the processing.
        return std::nullopt;
    case RecordingState::Case::idle:
    case RecordingState::Case::complete:
        break;
    }
    return shown;
}

StatusLine statusLine(bool hasVerifiedFirstDictation, bool showsFailure,
                      const RecordingState& recordingState) {
    // A passed test outranks the live state: a further recording still reads as success, not as
    // recording.
    if (hasVerifiedFirstDictation) {
        return StatusLine::success;
    }
    switch (recordingState.stateCase()) {
    case RecordingState::Case::recording:
        return StatusLine::recording;
    case RecordingState::Case::processing:
        return StatusLine::processing;
    // Starting and paused have no wording of their own. They share the choice below with the
    // resting states, so the flag alone decides between failure and tip.
    case RecordingState::Case::idle:
    case RecordingState::Case::starting:
    case RecordingState::Case::paused:
    case RecordingState::Case::complete:
    case RecordingState::Case::error:
        break;
    }
    return showsFailure ? StatusLine::failure : StatusLine::tip;
}

QString statusText(StatusLine line) {
    switch (line) {
    case StatusLine::success:
        return QStringLiteral("Success. ") + AppBranding::displayName +
               QStringLiteral(" completed one real dictation with your current setup.");
    case StatusLine::recording:
        return QStringLiteral("Recording live. Say a short sentence, then stop to let ") +
               AppBranding::displayName + QStringLiteral(" transcribe it.");
    case StatusLine::processing:
        return QStringLiteral("Processing your test dictation. Keep this window open for the "
                              "result.");
    case StatusLine::failure:
        // Empty on purpose, as the failure's own message takes this place.
        return QString();
    case StatusLine::tip:
        break;
    }
    return QStringLiteral("Tip: say one short sentence you can easily recognize in the result.");
}

FailureFix failureFix(const RecordingFailure& failure, const DictationEngineReadiness& engine,
                      bool engineModelDownloading) {
    // The missing model is tested before the audio input, so a failure with both causes is
    // answered by the model branch alone.
    if (engine.needsLocalModel()) {
        // Returns an empty fix instead of falling through, so a missing model never leads to the
        // failure's own recovery action, even when no download can be offered.
        if (engineModelDownloading ||
            engine.fix() != DictationEngineReadiness::Fix::downloadModel) {
            return {};
        }
        return {FailureFix::Kind::downloadModel, engine.fixTitle(), std::nullopt};
    }
    // No button is needed here: VerificationFailureContent builds its input controls on this same
    // condition.
    if (failure.needsAudioInputAttention()) {
        return {};
    }
    if (std::optional<RecordingRecoveryAction> recovery = failure.recoveryAction()) {
        // The title is copied before recovery is moved into the result, since it lives inside the
        // object being moved.
        const QString title = recovery->title;
        return {FailureFix::Kind::openRecovery, title, std::move(recovery)};
    }
    return {};
}

OutputSummary outputSummary(const PasteIntoOtherApps::Status& paste) {
    using Kind = OutputSummary::Kind;
    // Tested before the permission, which matters only once there is a road to permit.
    if (!paste.road) {
        return {Kind::clipboardOnly,
                (paste.waylandSession ? QStringLiteral("Clipboard only: this desktop offers ")
                                      : QStringLiteral("Clipboard only: this display offers ")) +
                    QStringLiteral("no way to type into other apps. Press Ctrl+V to paste.")};
    }
    // Only these two outcomes hold the text back. Any other permission value falls through to the
    // inserting summary, so a new value that blocks typing has to be added here.
    if (paste.permission == KeystrokeRoadPermission::refused ||
        paste.permission == KeystrokeRoadPermission::failed) {
        return {Kind::clipboardUntilAllowed,
                QStringLiteral("Clipboard fallback until your desktop lets ") +
                    AppBranding::displayName + QStringLiteral(" type into other apps")};
    }
    return {Kind::inserts,
            QStringLiteral("Will insert into the original app when the focused field accepts it")};
}

} // namespace velmora::OnboardingVerificationRules
