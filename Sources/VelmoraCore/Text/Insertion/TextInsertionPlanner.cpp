/*
 * Decides what to do with a finished text by running through the obstacles to a paste in a fixed
 * order. plan() returns at the first obstacle and leaves the comparison of applications to
 * shouldPasteIntoInsertionTarget(), which in turn uses shouldPasteIntoCurrentTarget() for the
 * strict same-application test.
 */
#include "TextInsertionPlanner.h"

#include "VelmoraCore/Support/NonBlankText.h"

namespace velmora::TextInsertionPlanner {

TextInsertionPlan plan(const QString& text, bool autoPasteEnabled, bool submitAfterInsert,
                       bool canTypeIntoOtherApps, const std::optional<QString>& currentClipboard,
                       bool restoreClipboardAfterPaste,
                       const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                       const std::optional<TextInsertionTargetSnapshot>& currentTarget,
                       const std::optional<QString>& ownBundleIdentifier) {
    if (text.isEmpty()) {
        return TextInsertionPlan::none();
    }
    // The order decides which reason is shown: with auto-paste off and no road available, the user
    // is told about the setting.
    if (!autoPasteEnabled) {
        return TextInsertionPlan::copy(text, TextInsertionFallbackReason::autoPasteDisabled());
    }
    if (!canTypeIntoOtherApps) {
        return TextInsertionPlan::copy(text, TextInsertionFallbackReason::noKeystrokeRoad());
    }
    if (!shouldPasteIntoInsertionTarget(originalTarget, currentTarget, ownBundleIdentifier)) {
        return TextInsertionPlan::copy(text, TextInsertionFallbackReason::targetApplicationChanged(
                                                 originalTarget, currentTarget));
    }
    return TextInsertionPlan::paste(text,
                                    restoreClipboardAfterPaste ? currentClipboard : std::nullopt,
                                    restoreClipboardAfterPaste, submitAfterInsert);
}

bool shouldPasteIntoInsertionTarget(
    const std::optional<TextInsertionTargetSnapshot>& originalTarget,
    const std::optional<TextInsertionTargetSnapshot>& currentTarget,
    const std::optional<QString>& ownBundleIdentifier) {
    if (!originalTarget) {
        return false;
    }
    // An unnamed target cannot be compared, so any frontmost application that is present and is
    // not this program is accepted, even another unnamed one.
    if (originalTarget->isUnnamed()) {
        return currentTarget && !currentTarget->matches(ownBundleIdentifier);
    }
    if (!originalTarget->processIdentifier && !nonBlankText(originalTarget->bundleIdentifier) &&
        !nonBlankText(originalTarget->applicationName)) {
        return false;
    }
    if (shouldPasteIntoCurrentTarget(originalTarget, currentTarget)) {
        return true;
    }
    if (!currentTarget) {
        return false;
    }
    // The targets did not match by name. An unnamed frontmost application or this program is still
    // accepted; a different named application is not.
    return currentTarget->isUnnamed() || currentTarget->matches(ownBundleIdentifier);
}

bool shouldPasteIntoCurrentTarget(const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                                  const std::optional<TextInsertionTargetSnapshot>& currentTarget) {
    if (!originalTarget || !currentTarget) {
        return false;
    }
    const auto originalIdentifier = nonBlankText(originalTarget->bundleIdentifier);
    const auto currentIdentifier = nonBlankText(currentTarget->bundleIdentifier);
    // Two identifiers settle the matter, even if the names agree: "org.a.Editor" and
    // "org.b.Editor", both named "Editor", differ. Names are compared only when at least one
    // identifier is missing or blank. Both comparisons are case-sensitive.
    if (originalIdentifier && currentIdentifier) {
        return *originalIdentifier == *currentIdentifier;
    }
    const auto originalName = nonBlankText(originalTarget->applicationName);
    const auto currentName = nonBlankText(currentTarget->applicationName);
    return originalName && currentName && *originalName == *currentName;
}

} // namespace velmora::TextInsertionPlanner
