/*
 * Sends one finished text down one of two paths. If the running notes take it, the summary is
 * written, the target is cleared and the work ends there, with no insertion and no preview.
 * Otherwise the context is captured, the text is adjusted and inserted, and the summary is made
 * from the returned plan.
 */
#include "StandardTranscriptionOutputCoordinator.h"

#include "CompletionSummary.h"
#include "VelmoraCore/Support/WordCount.h"

#include <utility>

namespace velmora {

StandardTranscriptionOutputCoordinator::StandardTranscriptionOutputCoordinator(
    Operations operations)
    : operations_(std::move(operations)) {}

StandardTranscriptionOutputCoordinator::Outcome
StandardTranscriptionOutputCoordinator::complete(const Request& request) const {
    if (operations_.appendToRunningNotes(request.text)) {
        operations_.updateCompletionSummary(CompletionSummary::makeCompletionTitle(
                                                wordCount(request.text), QStringLiteral("Saved")),
                                            runningNotesDetail);
        operations_.clearOriginalTarget();
        return {std::nullopt, true};
    }

    const InsertionContext context = operations_.captureInsertionContext();
    // Clipboard-only wins over both paste flags; without a paste the text stays as dictated, as
    // there is no field to fit it to.
    const bool autoPaste =
        !request.clipboardOnly && request.autoPaste && request.autoPasteAfterTranscriptionEnabled;
    const QString text =
        autoPaste && request.smartCapitalizationEnabled
            ? operations_.applySmartCapitalization(request.text, context.nearbyText)
            : request.text;
    const TextInsertionPlan plan =
        operations_.insertText(text, autoPaste, request.submitAfterInsertion,
                               request.originalTarget, context.currentTarget);
    // Counts the words of the text as inserted, not as dictated.
    const CompletionSummary summary = CompletionSummary::forPlan(plan, wordCount(text));
    operations_.updateCompletionSummary(summary.title, summary.detail);
    operations_.clearOriginalTarget();
    operations_.generateSmartModePreview(request.text);
    return {plan, false};
}

} // namespace velmora
