/*
 * Builds errors through named factories that pair a case with its text, and derives the
 * description from both. Just apiError passes a message, so describe ignores the text for the
 * other cases.
 */
#include "AIEnhancementError.h"

#include <utility>

namespace velmora {

// The base class is initialized before text_, so describe reads text while it is still intact and
// the move comes last.
AIEnhancementError::AIEnhancementError(Case errorCase, QString text)
    : CaseError(errorCase, describe(errorCase, text).toStdString()), text_(std::move(text)) {}

AIEnhancementError AIEnhancementError::apiError(const QString& message) {
    return AIEnhancementError(Case::apiError, message);
}

AIEnhancementError AIEnhancementError::invalidResponse() {
    return AIEnhancementError(Case::invalidResponse, {});
}

AIEnhancementError AIEnhancementError::noAPIKey() {
    return AIEnhancementError(Case::noAPIKey, {});
}

AIEnhancementError AIEnhancementError::providerUnavailable() {
    return AIEnhancementError(Case::providerUnavailable, {});
}

QString AIEnhancementError::describe(Case errorCase, const QString& text) {
    switch (errorCase) {
    case Case::apiError:
        return QStringLiteral("AI enhancement failed: ") + text;
    case Case::invalidResponse:
        return QStringLiteral("Invalid AI response");
    case Case::noAPIKey:
        return QStringLiteral("AI API key not configured");
    case Case::providerUnavailable:
        return QStringLiteral("AI provider is unavailable");
    }
    // Reached only by a value outside the enumerators; having no default label lets compilers flag
    // a case added later.
    return {};
}

} // namespace velmora
