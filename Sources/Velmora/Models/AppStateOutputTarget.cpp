// How AppState decides where dictated text goes: the last other application
// seen in front, never this program's own windows; and the manual re-insert
// of the last result.

#include "AppState.h"
#include "AppStateLog.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Support/NonBlankText.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

namespace velmora {
namespace {

// An application other than this program, known by a non-blank identifier
// or name (a process number alone names no application to come back to).
bool isExternalApplication(const TextInsertionTargetSnapshot& snapshot) {
    return (nonBlankText(snapshot.bundleIdentifier) || nonBlankText(snapshot.applicationName)) &&
           !snapshot.matches(AppBranding::bundleIdentifier);
}

} // namespace

void AppState::rememberExternalOutputTarget(const std::optional<FrontmostAppContext>& context) {
    const TextInsertionTargetSnapshot snapshot =
        TextInsertionTargetSnapshot::fromFrontmostApp(context);
    if (isExternalApplication(snapshot)) {
        rememberedExternalOutputTarget_ = snapshot;
    }
}

std::optional<TextInsertionTargetSnapshot> AppState::captureRecordingOutputTarget() {
    const AccessibilityContextCapture capture = accessibilityContextProvider_.captureContext();
    const TextInsertionTargetSnapshot snapshot =
        TextInsertionTargetSnapshot::fromFrontmostApp(capture.frontmostApp);
    if (isExternalApplication(snapshot)) {
        rememberedExternalOutputTarget_ = snapshot;
        return snapshot;
    }
    if (rememberedExternalOutputTarget_) {
        return rememberedExternalOutputTarget_;
    }
    // The desktop could not say which application has the focus: the target
    // is unknown, which is not another application (the text goes to the
    // focused window).
    if (snapshot.isUnnamed()) {
        return snapshot;
    }
    return std::nullopt;
}

TextInsertionPlan AppState::insertLastTranscriptionFromPill() {
    if (lastTranscription_.isEmpty()) {
        return TextInsertionPlan::none();
    }
    const AccessibilityContextCapture capture = accessibilityContextProvider_.captureContext();
    const bool channelPastes = AppDistributionTarget::supportsAutoPaste();
    const TextInsertionPlan plan = textInsertionService_.insertText(
        lastTranscription_, channelPastes, false, accessibilityTrusted(),
        preferences_.textInsertionMethod(), preferences_.restoreClipboardAfterPaste(),
        lastTranscriptionOutputTarget_,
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
