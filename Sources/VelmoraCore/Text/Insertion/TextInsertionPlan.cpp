/*
 * Wraps the arguments in one of the plan's three actions, moving the strings and the reason in;
 * the action stored in the variant is what asCopy(), asPaste() and isNone() later test.
 */
#include "TextInsertionPlan.h"

#include <utility>

namespace velmora {

TextInsertionPlan TextInsertionPlan::copy(QString text, TextInsertionFallbackReason reason) {
    return {Copy{std::move(text), std::move(reason)}};
}

TextInsertionPlan TextInsertionPlan::paste(QString text, std::optional<QString> restoreClipboard,
                                           bool restoreClipboardAfterPaste, bool submitAfterPaste) {
    return {Paste{std::move(text), std::move(restoreClipboard), restoreClipboardAfterPaste,
                  submitAfterPaste}};
}

TextInsertionPlan TextInsertionPlan::none() {
    return {None{}};
}

} // namespace velmora
