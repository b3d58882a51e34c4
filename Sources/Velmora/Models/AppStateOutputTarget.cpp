// The manual re-insert of the last result, and the completion summary a
// delivery plan shows.

#include "AppStateLog.h"
#include "AppStateParts.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

namespace velmora {

void AppState::rememberExternalOutputTarget(const std::optional<FrontmostAppContext>& context) {
    parts_->outputTargetMemory_.rememberExternalOutputTarget(context);
}

TextInsertionPlan AppState::insertLastTranscriptionFromPill() {
    if (lastTranscription_.isEmpty()) {
        return TextInsertionPlan::none();
    }
    Parts& parts = *parts_;
    const AccessibilityContextCapture capture =
        parts.accessibilityContextProvider_.captureContext();
    const bool channelPastes = AppDistributionTarget::supportsAutoPaste();
    const TextInsertionPlan plan = parts.textInsertionService_.insertText(
        lastTranscription_, channelPastes, false, parts.accessibilityTrusted(),
        parts.preferences_.textInsertionMethod(), parts.preferences_.restoreClipboardAfterPaste(),
        parts.outputTargetMemory_.lastTranscriptionOutputTarget(),
        TextInsertionTargetSnapshot::fromFrontmostApp(capture.frontmostApp),
        parts.whenDeliverySettles(), parts.whenDeliveryWaits());
    parts.updateCompletionSummary(plan, wordCount(lastTranscription_));
    if (plan.asCopy() != nullptr && channelPastes) {
        qCInfo(lcAppState) << "Manual result action copied to clipboard instead of pasting";
    }
    parts.completion_.driveAccessibilityForAutoInsertIfNeeded(plan);
    return plan;
}

void AppState::Parts::updateCompletionSummary(const TextInsertionPlan& plan, qsizetype wordCount) {
    if (plan.isNone()) {
        return;
    }
    const CompletionSummary summary = CompletionSummary::forPlan(plan, wordCount);
    owner_.setCompletionTitle(summary.title);
    owner_.setCompletionDetail(summary.detail);
}

} // namespace velmora
