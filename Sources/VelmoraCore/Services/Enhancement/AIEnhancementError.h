#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A failure of language-model enhancement. what() returns the user-facing
// description in UTF-8. Two errors are equal when they have the same case and
// the same carried text.
class AIEnhancementError : public std::runtime_error {
public:
    enum class Case {
        apiError,            // payload: a message
        invalidResponse,     // no payload
        noAPIKey,            // no payload
        providerUnavailable, // no payload
    };

    static AIEnhancementError apiError(const QString& message);
    static AIEnhancementError invalidResponse();
    static AIEnhancementError noAPIKey();
    static AIEnhancementError providerUnavailable();

    Case errorCase() const noexcept { return case_; }
    // The carried message of apiError; empty for the other cases.
    const QString& payloadText() const noexcept { return text_; }

    // The user-facing description.
    QString message() const { return describe(case_, text_); }

    bool operator==(const AIEnhancementError& other) const {
        return case_ == other.case_ && text_ == other.text_;
    }

private:
    AIEnhancementError(Case errorCase, QString text);

    static QString describe(Case errorCase, const QString& text);

    Case case_;
    QString text_;
};

} // namespace velmora
