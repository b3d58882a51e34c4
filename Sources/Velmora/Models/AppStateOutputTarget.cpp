// The manual re-insert of the last result, and the completion summary a
// delivery plan shows.

#include "AppState.h"
#include "AppStateLog.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

namespace velmora {

TextInsertionPlan AppState::insertLastTranscriptionFromPill() {
    if (lastTranscription_.isEmpty()) {
        return TextInsertionPlan::none();
    }
    const AccessibilityContextCapture capture = accessibilityContextProvider_.captureContext();
    const bool channelPastes = AppDistributionTarget::supportsAutoPaste();
    const TextInsertionPlan plan = textInsertionService_.insertText(
        lastTranscription_, channelPastes, false, accessibilityTrusted(),
        preferences_.textInsertionMethod(), preferences_.restoreClipboardAfterPaste(),
        outputTargetMemory_.lastTranscription(),
        TextInsertionTargetSnapshot::fromFrontmostApp(capture.frontmostApp), whenDeliverySettles());
    updateCompletionSummary(plan, wordCount(lastTranscription_));
    if (plan.asCopy() != nullptr && channelPastes) {
        qCInfo(lcAppState) << "Manual result action copied to clipboard instead of pasting";
    }
    driveAccessibilityForAutoInsertIfNeeded(plan);
    return plan;
}

void AppState::updateCompletionSummary(const TextInsertionPlan& plan, qsizetype wordCount) {
    if (plan.isNone()) {
        return;
    }
    const CompletionSummary summary = CompletionSummary::forPlan(plan, wordCount);
    setCompletionTitle(summary.title);
    setCompletionDetail(summary.detail);
}

} // namespace velmora
