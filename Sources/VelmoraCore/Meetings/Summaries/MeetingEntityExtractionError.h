#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of MeetingEntityExtractionError.
enum class MeetingEntityExtractionErrorCase {
    apiError, // payload: a message
    noProvider,
    invalidURL,
    parseError,
};

// A failed request for a meeting's participants, action items and topics. what() returns the
// description in UTF-8; it is only logged, never shown.
class MeetingEntityExtractionError : public kestrune::CaseError<MeetingEntityExtractionErrorCase> {
public:
    using Case = MeetingEntityExtractionErrorCase;

    static MeetingEntityExtractionError apiError(const QString& message);
    static MeetingEntityExtractionError noProvider();
    static MeetingEntityExtractionError invalidURL();
    static MeetingEntityExtractionError parseError();

    const QString& payloadText() const noexcept { return text_; }

    // "API error: <message>", "No AI provider configured for entity
    // extraction", "Invalid API URL", "Failed to parse AI response".
    QString message() const { return describe(errorCase(), text_); }

    bool operator==(const MeetingEntityExtractionError& other) const {
        return errorCase() == other.errorCase() && text_ == other.text_;
    }

private:
    MeetingEntityExtractionError(Case errorCase, QString text);

    static QString describe(Case errorCase, const QString& text);

    QString text_;
};

} // namespace velmora
