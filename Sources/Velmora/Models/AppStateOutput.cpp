// How a dictation's end reaches AppState: the completion's ports and listener
// over this state, the operations that hand over to it, and the standard
// output coordinator's operations with the paste it asks of the insertion
// service.

#include "AppStateLog.h"
#include "AppStateParts.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"
#include "VelmoraCore/Text/SmartCapitalization.h"

#include <QPointer>

namespace velmora {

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
    DictationCompletion::Ports ports{
        .stillThere = [state] { return !state.isNull(); },
        .enhancementSucceeded =
            [state] {
                return state && state->lastEnhancementOutcome_ &&
                       state->lastEnhancementOutcome_->outcome == EnhancementOutcome::Case::success;
            },
        .backendDisplayName =
            [state] {
                return state ? state->currentFileTranscriptionBackendDisplayName() : QString();
            },
        .modelName =
            [state] { return state ? state->currentFileTranscriptionModelName() : std::nullopt; },
        .now = [state] { return state ? state->now() : QDateTime(); },
        .completionDetail = [state] { return state ? state->completionDetail_ : std::nullopt; },
        .interruptionNote = [state] { return state ? state->interruptionNote_ : std::nullopt; },
    };
    DictationCompletion::Listener listener{
        .published =
            [state](const QString& text, OnboardingCompletionSource source) {
                if (state) {
                    state->publishTranscription(text, source);
                }
            },
        .detectedLanguage =
            [state](const std::optional<QString>& language) {
                if (state) {
                    state->setLastDetectedLanguage(language);
                }
            },
        .recordingState =
            [state](RecordingState recording) {
                if (state) {
                    state->setRecordingState(std::move(recording));
                }
            },
        .completionSummary =
            [state](const QString& title, const std::optional<QString>& detail) {
                showCompletionSummary(state, title, detail);
            },
        .processingEnded =
            [state] {
                if (state) {
                    state->setProcessingStage(std::nullopt);
                }
            },
        .playSound =
            [state](SoundEffect effect) {
                if (state) {
                    state->parts_->playSound(effect);
                }
            },
    };
    return {std::move(services), std::move(ports), std::move(listener)};
}

void AppState::Parts::showCompletionSummary(AppState* state, const QString& title,
                                            const std::optional<QString>& detail) {
    if (state) {
        state->setCompletionTitle(title);
        state->setCompletionDetail(detail);
    }
}

void AppState::publishTranscription(const QString& text, OnboardingCompletionSource source) {
    parts_->outputTargetMemory_.lastTranscriptionOutputTarget().reset();
    setLastTranscription(text);
    setLastTranscriptionSource(source);
    setTranscriptionVersion(transcriptionVersion_ + 1);
}

StandardTranscriptionOutputCoordinator
AppState::Parts::makeStandardTranscriptionOutputCoordinator() {
    const QPointer<AppState> state(&owner_);
    StandardTranscriptionOutputCoordinator::Operations operations{
        .appendToRunningNotes =
            [state](const QString& text) {
                return state && state->parts_->completion_.appendToRunningNotesIfEnabled(text);
            },
        .captureInsertionContext =
            [state] {
                return state ? state->parts_->captureInsertionContext()
                             : StandardTranscriptionOutputCoordinator::InsertionContext{};
            },
        .applySmartCapitalization =
            [](const QString& text, const std::optional<QString>& existingFieldText) {
                return SmartCapitalization::apply(text, existingFieldText);
            },
        .insertText =
            [state](const QString& text, bool autoPaste, bool submitAfterInsertion,
                    const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                    const std::optional<TextInsertionTargetSnapshot>& currentTarget) {
                return state ? state->parts_->insertForStandardOutput(text, autoPaste,
                                                                      submitAfterInsertion,
                                                                      originalTarget, currentTarget)
                             : TextInsertionPlan::none();
            },
        .updateCompletionSummary =
            [state](const QString& title, const std::optional<QString>& detail) {
                showCompletionSummary(state, title, detail);
            },
        .clearOriginalTarget =
            [state] {
                if (state) {
                    state->parts_->outputTargetMemory_.recordingOutputTarget().reset();
                }
            },
        .generateSmartModePreview =
            [state](const QString& rawText) {
                if (state) {
                    state->parts_->smartModePreviewOffer_.generateSmartModePreviewIfNeeded(rawText);
                }
            },
    };
    return StandardTranscriptionOutputCoordinator(std::move(operations));
}

StandardTranscriptionOutputCoordinator::InsertionContext
AppState::Parts::captureInsertionContext() const {
    const AccessibilityContextCapture capture = accessibilityContextProvider_.captureContext();
    return {capture.nearbyText,
            TextInsertionTargetSnapshot::fromFrontmostApp(capture.frontmostApp)};
}

TextInsertionPlan AppState::Parts::insertForStandardOutput(
    const QString& text, bool autoPaste, bool submitAfterInsertion,
    const std::optional<TextInsertionTargetSnapshot>& originalTarget,
    const std::optional<TextInsertionTargetSnapshot>& currentTarget) {
    return textInsertionService_.insertText(
        text, autoPaste, submitAfterInsertion, accessibilityTrusted(),
        preferences_.textInsertionMethod(), preferences_.restoreClipboardAfterPaste(),
        originalTarget, currentTarget, whenDeliverySettles(), whenDeliveryWaits());
}

std::function<void()> AppState::Parts::whenDeliveryWaits() {
    const QPointer<AppState> state(&owner_);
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
    if (transcriptionVersion != owner_.transcriptionVersion_) {
        return;
    }
    if (const TextInsertionPlan::Copy* copy = outcome.plan.asCopy()) {
        qCInfo(lcAppState) << "Text copied to clipboard instead of auto-pasted";
        updateCompletionSummary(outcome.plan, wordCount(copy->text));
    } else if (CompletionSummary::isWaiting(owner_.completionDetail_)) {
        // The desktop allowed typing: the paste's own summary again.
        updateCompletionSummary(outcome.plan, wordCount(owner_.lastTranscription_));
    }
}

} // namespace velmora
