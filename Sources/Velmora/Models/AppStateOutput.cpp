// How AppState delivers the final text of a standard dictation: publish,
// feedback, the library record, then the dictation run's delivery.

#include "AppStateLog.h"
#include "AppStateParts.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <QPointer>

namespace velmora {
namespace {

constexpr QLatin1StringView redacted{"<private>"};

const QString runningNotesFailureMessage = QStringLiteral(
    "Running notes: could not append to file. Text was copied to clipboard instead.");

} // namespace

void AppState::completeStandardTranscription(const QString& text, const TranscriptionResult& result,
                                             bool autoPaste, bool submitAfterInsertion,
                                             const std::optional<QString>& audioFileIdentifier,
                                             const std::optional<QString>& modeName,
                                             bool isAIEnhanced) {
    Parts& parts = *parts_;
    publishTranscription(text, OnboardingCompletionSource::liveRecording);
    setLastDetectedLanguage(result.language);
    setProcessingStage(std::nullopt);
    setRecordingState(RecordingState::complete());
    parts.diagnosticsStore_.record(DiagnosticsEvent::recordingCompleted);
    parts.playSound(SoundEffect::processingComplete);
    qCInfo(lcAppState).noquote() << QStringLiteral(
                                        "Transcription complete: characters=%1 duration=%2s")
                                        .arg(UnicodeTextSupport::graphemeCount(text))
                                        .arg(result.duration, 0, 'f', 1);

    const bool enhanced = isAIEnhanced && lastEnhancementOutcome_ &&
                          lastEnhancementOutcome_->outcome == EnhancementOutcome::Case::success;
    parts.historyManager_.addRecord(
        text, std::nullopt, result.language, result.duration, displayName(selectedBackend()),
        currentFileTranscriptionModelName(), audioFileIdentifier, result.qualityReport.state,
        std::nullopt, std::nullopt, modeName, enhanced, now());

    const bool channelPastes = AppDistributionTarget::supportsAutoPaste();
    DictationRun::DeliveryRequest request;
    request.text = text;
    request.autoPaste = channelPastes && autoPaste;
    request.submitAfterInsertion = submitAfterInsertion;
    request.clipboardOnly = !channelPastes || parts.preferences_.clipboardOnly();
    request.autoPasteAfterTranscriptionEnabled =
        channelPastes && parts.preferences_.autoPasteAfterTranscription();
    request.smartCapitalizationEnabled = parts.preferences_.smartCapitalization();
    parts.outputTargetMemory_.lastTranscription() = parts.outputTargetMemory_.recording();
    request.originalTarget = parts.outputTargetMemory_.recording();

    const DictationRun::DeliveryOutcome outcome = parts.dictationRun_->deliver(request);
    // Posted once the delivery is decided, so that it can say a copy is one.
    parts.completionNotice_.post(text, outcome.plan);
    if (!outcome.plan) {
        return;
    }
    if (outcome.plan->asCopy() != nullptr && autoPaste &&
        parts.preferences_.autoPasteAfterTranscription()) {
        qCInfo(lcAppState) << "Text copied to clipboard instead of auto-pasted";
    }
    parts.driveAccessibilityForAutoInsertIfNeeded(*outcome.plan);
}

void AppState::publishTranscription(const QString& text, OnboardingCompletionSource source) {
    parts_->outputTargetMemory_.lastTranscription().reset();
    setLastTranscription(text);
    setLastTranscriptionSource(source);
    setTranscriptionVersion(transcriptionVersion_ + 1);
}

bool AppState::Parts::appendToRunningNotesIfEnabled(const QString& text) {
    if (!preferences_.runningNotesEnabled()) {
        return false;
    }
    const RunningNotesFormat format =
        preferences_.runningNotesFormat() == toRawValue(RunningNotesFormat::text)
            ? RunningNotesFormat::text
            : RunningNotesFormat::markdown;
    try {
        const std::filesystem::path file =
            runningNotesStore_.append(text, preferences_.runningNotesFilePath(), format);
        Q_UNUSED(file);
        qCInfo(lcAppState).noquote() << "Appended transcription to running notes:" << redacted;
        return true;
    } catch (const std::exception& error) {
        qCCritical(lcAppState).noquote()
            << "Running notes append failed:" << QString::fromUtf8(error.what());
        notificationManager_.sendError(runningNotesFailureMessage);
        return false;
    }
}

std::optional<QString> AppState::retainAudioIfPossible(const std::filesystem::path& recording) {
    try {
        return parts_->retainedRecordingStore_->retainRecording(recording);
    } catch (const std::exception& error) {
        qCCritical(lcAppState).noquote()
            << "Failed to retain recording audio:" << QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

void AppState::Parts::driveAccessibilityForAutoInsertIfNeeded(const TextInsertionPlan& plan) {
    const TextInsertionPlan::Copy* copy = plan.asCopy();
    if (copy == nullptr ||
        copy->reason.kind != TextInsertionFallbackReason::Kind::accessibilityUnavailable ||
        !AppDistributionTarget::supportsAutoPaste()) {
        return;
    }
    switch (permissionsManager_.accessibilityStatus()) {
    case PermissionStatus::denied:
        notificationManager_.sendAccessibilityInsertNudge();
        return;
    case PermissionStatus::notDetermined:
        qCInfo(lcAppState) << "Auto-insert needs paste access — requesting permission in context";
        permissionsManager_.requestAccessibility();
        return;
    case PermissionStatus::granted:
    case PermissionStatus::restricted:
        return;
    }
}

DictationRun::InsertionContext AppState::Parts::captureInsertionContext() const {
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
        originalTarget, currentTarget, whenDeliverySettles());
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
    if (transcriptionVersion != owner_.transcriptionVersion_) {
        return;
    }
    if (const TextInsertionPlan::Copy* copy = outcome.plan.asCopy()) {
        qCInfo(lcAppState) << "Text copied to clipboard instead of auto-pasted";
        updateCompletionSummary(outcome.plan, wordCount(copy->text));
    }
    completionNotice_.settle(outcome.plan, owner_.lastTranscription_);
}

} // namespace velmora
