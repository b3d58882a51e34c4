/*
 * Words the finished state for a delivery plan, and filters which details the finished pill
 * repeats.
 */
#include "CompletionSummary.h"

#include "VelmoraCore/Support/CountedNoun.h"
#include "VelmoraCore/Text/Insertion/TextInsertionFallbackReason.h"

namespace velmora {

// Zero or a negative count gives the bare verb: "Saved" with 0 stays "Saved", without the
// separator.
QString CompletionSummary::makeCompletionTitle(qsizetype wordCount, const QString& verb) {
    if (wordCount < 1) {
        return verb;
    }
    return verb + QStringLiteral(" · ") + countedNoun(wordCount, u"word", u"words");
}

CompletionSummary CompletionSummary::forPlan(const TextInsertionPlan& plan, qsizetype wordCount) {
    if (const TextInsertionPlan::Copy* copy = plan.asCopy()) {
        return {makeCompletionTitle(wordCount, copy->reason.completionAction()),
                copy->reason.userFacingDetail()};
    }
    if (plan.asPaste() != nullptr) {
        return {makeCompletionTitle(wordCount, QStringLiteral("Insert queued")), pasteDetail};
    }
    return {QStringLiteral("Done"), std::nullopt};
}

std::optional<QString> CompletionSummary::clipboardNote(const std::optional<QString>& detail) {
    // The detail is recognised by its text, so rewording waitingDetail between setting and testing
    // it would break the match; a missing detail fails both tests.
    if (isWaiting(detail) || (detail && TextInsertionFallbackReason::isCopyDetail(*detail))) {
        return detail;
    }
    return std::nullopt;
}

} // namespace velmora
