/*
 * Narrows a capture to what the two switches permit and adds the caller's clipboard text; whatever
 * is not permitted stays absent.
 */
#include "AccessibilityContextCapture.h"

#include <utility>

namespace velmora {

AIContext AccessibilityContextCapture::aiContext(bool includeSelectedText,
                                                 bool includeApplicationContext,
                                                 std::optional<QString> clipboardContent) const {
    AIContext context;
    if (includeSelectedText) {
        context.selectedText = selectedText;
    }
    if (includeApplicationContext && frontmostApp) {
        context.applicationName = frontmostApp->applicationName;
        context.bundleIdentifier = frontmostApp->bundleIdentifier;
        context.windowTitle = frontmostApp->windowTitle;
    }
    // Nearby text belongs to both the selection and the application context, so it is left out
    // only when both switches are off.
    if (includeSelectedText || includeApplicationContext) {
        context.nearbyText = nearbyText;
    }
    context.clipboardContent = std::move(clipboardContent);
    return context;
}

} // namespace velmora
