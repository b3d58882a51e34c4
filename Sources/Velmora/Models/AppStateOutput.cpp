// How a dictation's end reaches AppState: the completion's ports and listener
// over this state, the standard output coordinator from the core's
// operations and this state's summary, and what a paste reports back.

#include "AppStateLog.h"
#include "AppStateParts.h"
#include "AppStateReports.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Support/WordCount.h"

#include <QPointer>

namespace velmora {

// The services are pointers to members of these parts, so the completion must not be used after
// them. The ports and listeners set here go through a QPointer instead and can tell when the state
// is gone.
DictationCompletion AppState::Parts::makeDictationCompletion() {
    const QPointer<AppState> state(&owner_);
    DictationCompletion::Services services{
        .preferences = preferences_,
        .history = &historyManager_,
        .retainedRecordings = retainedRecordingStore_.get(),
        .runningNotes = &runningNotesStore_,
        .diagnostics = &diagnosticsStore_,
        .outputTargets = &outputTargetMemory_,
        .completionNotice = &completionNotice_,
        .feedbackDismissal = &feedbackDismissal_,
        .permissions = &permissionsManager_,
        .notifications = &notificationManager_,
        .standardTranscriptionOutputCoordinator = &standardTranscriptionOutputCoordinator_,
        .commandModeCoordinator = &commandModeCoordinator_,
        .agentModeCoordinator = &agentModeCoordinator_,
    };
    // The core's ports come first and the assignments below follow, so this state's versions are
    // the ones that stay.
    DictationCompletion::Ports ports = dictationOperations_.completionPorts();
    // A state that is gone, or one without an outcome, counts as not enhanced.
    ports.enhancementSucceeded = [state] {
        return state && state->lastEnhancementOutcome_ &&
               state->lastEnhancementOutcome_->outcome == EnhancementOutcome::Case::success;
    };
    ports.now = readFrom(state, &AppState::now);
    ports.completionDetail = readFrom(state, &AppState::completionDetail);
    ports.interruptionNote = readFrom(state, &AppState::interruptionNote);
    DictationCompletion::Listener listener{
        .published = reportTo(state, &AppState::publishTranscription),
        .detectedLanguage = reportTo(state, &AppState::setLastDetectedLanguage),
        .recordingState = reportTo(state, &AppState::setRecordingState),
        .completionSummary = reportTo(state, &AppState::showCompletionSummary),
        .processingEnded = reportTo(state, &AppState::endProcessing),
        .playSound = reportTo(state, &AppState::playSoundEffect),
    };
    return {std::move(services), std::move(ports), std::move(listener)};
}

// Sets both each time, so an empty detail removes the one shown for the text before.
void AppState::showCompletionSummary(const QString& title, const std::optional<QString>& detail) {
    setCompletionTitle(title);
    setCompletionDetail(detail);
}

// Clears only the stage; the recording state is reported separately.
void AppState::endProcessing() {
    setProcessingStage(std::nullopt);
}

void AppState::playSoundEffect(SoundEffect effect) {
    parts_->playSound(effect);
}

// The version goes up last, so whoever reacts to it finds the new text and source in place. It
// also dates the delivery reports: one made at version 4 no longer matches once this makes it 5.
void AppState::publishTranscription(const QString& text, OnboardingCompletionSource source) {
    parts_->outputTargetMemory_.lastTranscriptionOutputTarget().reset();
    setLastTranscription(text);
    setLastTranscriptionSource(source);
    setTranscriptionVersion(transcriptionVersion_ + 1);
}

StandardTranscriptionOutputCoordinator
AppState::Parts::makeStandardTranscriptionOutputCoordinator() {
    StandardTranscriptionOutputCoordinator::Operations operations =
        dictationOperations_.standardTranscriptionOutputOperations();
    operations.updateCompletionSummary = reportTo(&owner_, &AppState::showCompletionSummary);
    return StandardTranscriptionOutputCoordinator(std::move(operations));
}

// Each call makes a new report, bound to the version current at that moment, so it has to be asked
// for after the text is published.
DictationOperations::DeliveryReports AppState::Parts::deliveryReports() {
    return {
        .settled = [this] { return whenDeliverySettles(); },
        .waiting = [this] { return whenDeliveryWaits(); },
    };
}

std::function<void()> AppState::Parts::whenDeliveryWaits() {
    const QPointer<AppState> state(&owner_);
    // Copied now and compared when the report runs: if another text has been published meanwhile,
    // the waiting detail is not written over its summary.
    const int version = owner_.transcriptionVersion_;
    return [state, version] {
        if (state && version == state->transcriptionVersion_) {
            state->setCompletionDetail(CompletionSummary::waitingDetail);
        }
    };
}

std::function<void(const TextInsertionOutcome&)> AppState::Parts::whenDeliverySettles() {
    const QPointer<AppState> state(&owner_);
    const int version = owner_.transcriptionVersion_;
    // Passes an outdated version on instead of stopping here, because the completion notice has to
    // be settled even when the summary belongs to a newer text.
    return [state, version](const TextInsertionOutcome& outcome) {
        if (state) {
            state->parts_->applyDeliveryOutcome(outcome, version);
        }
    };
}

void AppState::Parts::applyDeliveryOutcome(const TextInsertionOutcome& outcome,
                                           int transcriptionVersion) {
    // The notice is the paste's own, whatever the state shows meanwhile.
    completionNotice_.settle(outcome.plan);
    // From here on only the summary is concerned, and it now describes another text.
    if (transcriptionVersion != owner_.transcriptionVersion_) {
        return;
    }
    // The paste ended as a copy, so the summary is rewritten whatever it showed, with the words
    // counted in the text actually copied.
    if (const TextInsertionPlan::Copy* copy = outcome.plan.asCopy()) {
        qCInfo(lcAppState) << "Text copied to clipboard instead of auto-pasted";
        updateCompletionSummary(outcome.plan, wordCount(copy->text));
    } else if (CompletionSummary::isWaiting(owner_.completionDetail_)) {
        // The desktop allowed typing: the paste's own summary again.
        updateCompletionSummary(outcome.plan, wordCount(owner_.lastTranscription_));
    }
}

} // namespace velmora
