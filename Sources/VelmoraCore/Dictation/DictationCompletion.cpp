/*
 * Finishes a dictation along one of three paths: standard text, command or agent. The standard
 * path does its work within the call, from retaining the audio and recording history to delivering
 * the text and posting the notice, and returns a task only for the dismissal. The command and
 * agent paths first await their coordinator, then make sure they are still wanted before they use
 * any member. Progress is reported through the listener, and the output target remembered for the
 * recording is read by the standard path and cleared by the other two.
 */
#include "DictationCompletion.h"

#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Dictation/CompletionNotice.h"
#include "VelmoraCore/Dictation/DictationRecording.h"
#include "VelmoraCore/Dictation/DictationRecordingLog.h"
#include "VelmoraCore/Dictation/FeedbackDismissal.h"
#include "VelmoraCore/Dictation/StandardTranscriptionOutputCoordinator.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/RedactedLogValue.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/Insertion/OutputTargetMemory.h"

namespace velmora {
namespace {

// Covers the services only; the ports and the listener are stored as they were given.
DictationCompletion::Services checked(DictationCompletion::Services services) {
    constexpr const char* owner = "DictationCompletion";
    givenService(services.history, owner, "history");
    givenService(services.retainedRecordings, owner, "retainedRecordings");
    givenService(services.runningNotes, owner, "runningNotes");
    givenService(services.diagnostics, owner, "diagnostics");
    givenService(services.outputTargets, owner, "outputTargets");
    givenService(services.completionNotice, owner, "completionNotice");
    givenService(services.feedbackDismissal, owner, "feedbackDismissal");
    givenService(services.permissions, owner, "permissions");
    givenService(services.notifications, owner, "notifications");
    givenService(services.standardTranscriptionOutputCoordinator, owner,
                 "standardTranscriptionOutputCoordinator");
    givenService(services.commandModeCoordinator, owner, "commandModeCoordinator");
    givenService(services.agentModeCoordinator, owner, "agentModeCoordinator");
    return services;
}

} // namespace

const QString DictationCompletion::runningNotesFailureMessage = QStringLiteral(
    "Running notes: could not append to file. Text was copied to clipboard instead.");

DictationCompletion::DictationCompletion(Services services, Ports ports, Listener listener)
    : services_(checked(std::move(services)))
    , ports_(std::move(ports))
    , listener_(std::move(listener)) {}

// Not a coroutine itself: everything up to the dismissal has happened when the call returns,
// whether or not the caller awaits the task.
QCoro::Task<> DictationCompletion::completeStandard(
    LiveTranscriptionModeCoordinator::StandardCompletionRequest request, std::stop_token stop) {
    // Must come before the cleanup below, which is handed the same file, and before the history
    // record, which stores the identifier.
    const std::optional<QString> audioFileIdentifier = retainAudioIfPossible(request.audioURL);
    completeStandardTranscription({
        .text = request.text,
        .result = request.result,
        .autoPaste = request.autoPaste,
        .submitAfterInsertion = request.submitAfterInsertion,
        .audioFileIdentifier = audioFileIdentifier,
        .modeName = request.modeName,
        .isAIEnhanced = request.isAIEnhanced,
    });
    DictationRecording::cleanupAudioFile(request.audioURL);
    return autoDismissCompletionStateIfNeeded(std::move(stop));
}

void DictationCompletion::completeStandardTranscription(const StandardResult& standard) {
    const QString& text = standard.text;
    const TranscriptionResult& result = standard.result;
    // The text and the language are reported before the complete state, so whoever reacts to that
    // state has already been told both.
    listener_.published(text, OnboardingCompletionSource::liveRecording);
    listener_.detectedLanguage(result.language);
    listener_.processingEnded();
    listener_.recordingState(RecordingState::complete());
    services_.diagnostics->record(DiagnosticsEvent::recordingCompleted);
    listener_.playSound(SoundEffect::processingComplete);
    qCInfo(lcDictationRecording).noquote()
        << QStringLiteral("Transcription complete: characters=%1 duration=%2s")
               .arg(UnicodeTextSupport::graphemeCount(text))
               .arg(result.duration, 0, 'f', 1);

    // Both must hold, so text marked as enhanced is recorded as plain when the port reports no
    // success; the port is not asked when the mark is false.
    const bool enhanced = standard.isAIEnhanced && ports_.enhancementSucceeded();
    // Recorded before the delivery starts, so the text is in the history whatever becomes of the
    // paste.
    services_.history->addRecord(
        text, std::nullopt, result.language, result.duration, ports_.backendDisplayName(),
        ports_.modelName(), standard.audioFileIdentifier, result.qualityReport.state, std::nullopt,
        std::nullopt, standard.modeName, enhanced, ports_.now());

    const AppPreferences& preferences = services_.preferences;
    // Overrules the preferences: when the channel cannot paste, clipboardOnly becomes true even if
    // the user's preference is false, and both paste switches become false even if the user turned
    // them on.
    const bool channelPastes = AppDistributionTarget::supportsAutoPaste();
    OutputTargetMemory& targets = *services_.outputTargets;
    StandardTranscriptionOutputCoordinator::Request request;
    request.text = text;
    request.autoPaste = channelPastes && standard.autoPaste;
    request.submitAfterInsertion = standard.submitAfterInsertion;
    request.clipboardOnly = !channelPastes || preferences.clipboardOnly();
    request.autoPasteAfterTranscriptionEnabled =
        channelPastes && preferences.autoPasteAfterTranscription();
    request.smartCapitalizationEnabled = preferences.smartCapitalization();
    // Copied, not moved: the recording's target is still needed for the request on the next line,
    // and this function leaves it set.
    targets.lastTranscriptionOutputTarget() = targets.recordingOutputTarget();
    request.originalTarget = targets.recordingOutputTarget();

    const StandardTranscriptionOutputCoordinator::Outcome outcome =
        services_.standardTranscriptionOutputCoordinator->complete(request);
    // Posted once the delivery is decided, so that it can say a copy is one.
    services_.completionNotice->post(text, outcome.plan, ports_.interruptionNote());
    // Without a plan there is no copy to explain and no missing access to act on.
    if (!outcome.plan) {
        return;
    }
    // Logged only when the request and the preference both asked for a paste; a copy the user
    // chose is not remarked on.
    if (outcome.plan->asCopy() != nullptr && standard.autoPaste &&
        preferences.autoPasteAfterTranscription()) {
        qCInfo(lcDictationRecording) << "Text copied to clipboard instead of auto-pasted";
    }
    driveAccessibilityForAutoInsertIfNeeded(*outcome.plan);
}

std::optional<QString>
DictationCompletion::retainAudioIfPossible(const std::filesystem::path& recording) {
    try {
        return services_.retainedRecordings->retainRecording(recording);
    } catch (const std::exception& error) {
        // A failure here costs the history record its audio identifier but does not stop the
        // dictation from completing.
        qCCritical(lcDictationRecording).noquote()
            << "Failed to retain recording audio:" << QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

// The parameters are taken by value because they must survive in the coroutine's frame across the
// awaits.
QCoro::Task<> DictationCompletion::finishCommand(QString instruction, TranscriptionMode mode,
                                                 std::optional<std::filesystem::path> audioURL,
                                                 std::stop_token stop) {
    // Copied into the frame because this object may be gone when the coordinator answers; asking
    // through ports_ at that point would already touch it.
    const std::function<bool()> stillThere = ports_.stillThere;
    QCoro::Task<CommandModeCoordinator::Outcome> execution =
        services_.commandModeCoordinator->execute({std::move(instruction), std::move(mode)}, stop);
    const CommandModeCoordinator::Outcome outcome = co_await std::move(execution);
    // Must stay the first step after the await, ahead of any use of listener_ or services_. An
    // abandoned command publishes nothing and leaves the recording and its output target as they
    // are.
    if (!stillThere() || stop.stop_requested()) {
        co_return;
    }
    // Runs for a failed command as well: the instruction is published and the summary reported
    // before the state turns to complete or error.
    showBranchOutcome(outcome.publishedText, {outcome.completionTitle, outcome.completionDetail},
                      OnboardingCompletionSource::commandMode);
    releaseRecording(audioURL);
    if (!outcome.failure) {
        listener_.recordingState(RecordingState::complete());
        listener_.playSound(SoundEffect::processingComplete);
        QCoro::Task<> dismissal = autoDismissCompletionStateIfNeeded(stop);
        // stillThere() is not asked again after this wait, so nothing that uses a member may be
        // added behind it.
        co_await std::move(dismissal);
        co_return;
    }
    listener_.recordingState(RecordingState::error(*outcome.failure));
    listener_.playSound(SoundEffect::error);
    // The failure decides whether it goes away by itself: without a delay no dismissal is started,
    // and the error state is left standing.
    if (const auto delay = FeedbackDismissal::errorDelay(*outcome.failure)) {
        QCoro::Task<> dismissal = services_.feedbackDismissal->autoDismissErrorStateIfNeeded(
            *outcome.failure, *delay, stop);
        co_await std::move(dismissal);
    }
}

// Follows finishCommand() without its error branch, since an agent outcome carries no failure. A
// command that was not understood, or that the user declined, therefore also ends in the complete
// state with the completion sound.
QCoro::Task<> DictationCompletion::finishAgent(QString text,
                                               std::optional<std::filesystem::path> audioURL,
                                               std::stop_token stop) {
    const std::function<bool()> stillThere = ports_.stillThere;
    QCoro::Task<AgentModeCoordinator::Outcome> execution =
        services_.agentModeCoordinator->execute({std::move(text)}, stop);
    const AgentModeCoordinator::Outcome outcome = co_await std::move(execution);
    // The same guard as in finishCommand(): the copied stillThere comes before any member.
    if (!stillThere() || stop.stop_requested()) {
        co_return;
    }
    showBranchOutcome(outcome.publishedText, {outcome.completionTitle, outcome.completionDetail},
                      OnboardingCompletionSource::agentMode);
    listener_.recordingState(RecordingState::complete());
    listener_.playSound(SoundEffect::processingComplete);
    releaseRecording(audioURL);
    QCoro::Task<> dismissal = autoDismissCompletionStateIfNeeded(stop);
    co_await std::move(dismissal);
}

// Leaves the recording state to the callers, because a command may end in an error while an agent
// dictation does not.
void DictationCompletion::showBranchOutcome(const QString& publishedText,
                                            const CompletionSummary& summary,
                                            OnboardingCompletionSource source) {
    listener_.published(publishedText, source);
    listener_.completionSummary(summary.title, summary.detail);
    listener_.processingEnded();
}

// The target is reset even when there is no audio file, so that it does not carry over into the
// next dictation.
void DictationCompletion::releaseRecording(const std::optional<std::filesystem::path>& audioURL) {
    if (audioURL) {
        DictationRecording::cleanupAudioFile(*audioURL);
    }
    services_.outputTargets->recordingOutputTarget().reset();
}

// The delay is worked out when this is called, from the detail and the interruption note as they
// stand then, so call it only after the outcome has been reported.
QCoro::Task<> DictationCompletion::autoDismissCompletionStateIfNeeded(std::stop_token stop) {
    return services_.feedbackDismissal->autoDismissCompletionStateIfNeeded(
        FeedbackDismissal::completionDelay(ports_.completionDetail(),
                                           ports_.interruptionNote().has_value()),
        std::move(stop));
}

bool DictationCompletion::appendToRunningNotesIfEnabled(const QString& text) {
    const AppPreferences& preferences = services_.preferences;
    if (!preferences.runningNotesEnabled()) {
        return false;
    }
    // Any stored value other than the one for text, including an unknown one, selects markdown.
    const RunningNotesFormat format =
        preferences.runningNotesFormat() == toRawValue(RunningNotesFormat::text)
            ? RunningNotesFormat::text
            : RunningNotesFormat::markdown;
    try {
        services_.runningNotes->append(text, preferences.runningNotesFilePath(), format);
        // Logs the redaction marker in place of the dictated words, which must stay out of the
        // log.
        qCInfo(lcDictationRecording).noquote()
            << "Appended transcription to running notes:" << redacted;
        return true;
    } catch (const std::exception& error) {
        qCCritical(lcDictationRecording).noquote()
            << "Running notes append failed:" << QString::fromUtf8(error.what());
        // The user learns of the failed write from this notice; the caller gets the same false as
        // when running notes are turned off.
        services_.notifications->sendError(runningNotesFailureMessage);
        return false;
    }
}

// Acts only when a paste became a copy for lack of accessibility access. The text at hand stays a
// copy in every case; what is done here can only help later dictations.
void DictationCompletion::driveAccessibilityForAutoInsertIfNeeded(const TextInsertionPlan& plan) {
    const TextInsertionPlan::Copy* copy = plan.asCopy();
    if (copy == nullptr ||
        copy->reason.kind != TextInsertionFallbackReason::Kind::accessibilityUnavailable ||
        !AppDistributionTarget::supportsAutoPaste()) {
        return;
    }
    PermissionsManager& permissions = *services_.permissions;
    // A denied permission gets a nudge and no new request, while one not yet decided is requested
    // directly.
    switch (permissions.accessibilityStatus()) {
    case PermissionStatus::denied:
        services_.notifications->sendAccessibilityInsertNudge();
        return;
    case PermissionStatus::notDetermined:
        qCInfo(lcDictationRecording)
            << "Auto-insert needs paste access — requesting permission in context";
        permissions.requestAccessibility();
        return;
    // For these no step is taken; they are listed without a default, so that a compiler with
    // switch warnings on can point out a status added later.
    case PermissionStatus::granted:
    case PermissionStatus::restricted:
    case PermissionStatus::soundServerMissing:
        return;
    }
}

} // namespace velmora
