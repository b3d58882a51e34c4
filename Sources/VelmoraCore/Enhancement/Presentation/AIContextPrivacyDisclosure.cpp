/*
 * Words the notices about what context goes to a language model. modeFooter works from a mode's
 * switches, so it tells what may be sent, while aiEnhancementCategories looks at the context
 * actually gathered.
 */
#include "AIContextPrivacyDisclosure.h"

#include "VelmoraCore/Support/ListTextSupport.h"
#include "VelmoraCore/Text/Insertion/AIContext.h"

namespace velmora::AIContextPrivacyDisclosure {
namespace {

// A present but empty text counts as absent, so it adds no category.
bool hasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

} // namespace

std::optional<QString> modeFooter(bool useSelectedText, bool useApplicationContext,
                                  bool useClipboardContext) {
    QStringList items;
    if (useSelectedText) {
        items.append(QStringLiteral("Selected text"));
    }
    if (useApplicationContext) {
        items.append(QStringLiteral("application details"));
    }
    if (useClipboardContext) {
        items.append(QStringLiteral("clipboard contents"));
    }
    // With no switch on there is nothing to disclose, and the caller gets no footer instead of an
    // empty one.
    if (items.isEmpty()) {
        return std::nullopt;
    }
    return ListTextSupport::joined(items) +
           QStringLiteral(" may be sent to your configured AI provider when this mode enhances "
                          "text.");
}

QStringList aiEnhancementCategories(const AIContext& context) {
    QStringList categories{QStringLiteral("transcript text")};
    if (hasText(context.selectedText)) {
        categories.append(QStringLiteral("selected text"));
    }
    // Three fields share one category: a window title alone is enough, and all three together
    // still add it once.
    if (hasText(context.applicationName) || hasText(context.bundleIdentifier) ||
        hasText(context.windowTitle)) {
        categories.append(QStringLiteral("active app details"));
    }
    if (hasText(context.nearbyText)) {
        categories.append(QStringLiteral("focused text nearby"));
    }
    if (hasText(context.clipboardContent)) {
        categories.append(QStringLiteral("clipboard context"));
    }
    return categories;
}

} // namespace velmora::AIContextPrivacyDisclosure
