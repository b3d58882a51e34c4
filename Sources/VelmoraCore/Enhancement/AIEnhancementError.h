#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of AIEnhancementError.
enum class AIEnhancementErrorCase {
    apiError,            // payload: a message
    invalidResponse,     // no payload
    noAPIKey,            // no payload
    providerUnavailable, // no payload
};

// A failure of language-model enhancement. what() returns the user-facing
// description in UTF-8. Two errors are equal when they have the same case and
// the same carried text.
class AIEnhancementError : public kestrune::CaseError<AIEnhancementErrorCase> {
public:
    using Case = AIEnhancementErrorCase;

    static AIEnhancementError apiError(const QString& message);
    static AIEnhancementError invalidResponse();
    static AIEnhancementError noAPIKey();
    static AIEnhancementError providerUnavailable();

    // The carried message of apiError; empty for the other cases.
    const QString& payloadText() const noexcept { return text_; }

    // The user-facing description.
    QString message() const { return describe(errorCase(), text_); }

    bool operator==(const AIEnhancementError& other) const {
        return errorCase() == other.errorCase() && text_ == other.text_;
    }

private:
    AIEnhancementError(Case errorCase, QString text);

    static QString describe(Case errorCase, const QString& text);

    QString text_;
};

} // namespace velmora
