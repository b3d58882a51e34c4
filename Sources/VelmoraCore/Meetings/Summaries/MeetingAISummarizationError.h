#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of MeetingAISummarizationError.
enum class MeetingAISummarizationErrorCase {
    apiError, // payload: a message
    invalidURL,
    parseError,
};

// A failed request for a meeting's summary draft. what() returns the
// description in UTF-8; it is only logged, never shown.
class MeetingAISummarizationError : public kestrune::CaseError<MeetingAISummarizationErrorCase> {
public:
    using Case = MeetingAISummarizationErrorCase;

    static MeetingAISummarizationError apiError(const QString& message);
    static MeetingAISummarizationError invalidURL();
    static MeetingAISummarizationError parseError();

    const QString& payloadText() const noexcept { return text_; }

    // "API error: <message>", "Invalid API URL", "Failed to parse AI
    // response".
    QString message() const { return describe(errorCase(), text_); }

    bool operator==(const MeetingAISummarizationError& other) const {
        return errorCase() == other.errorCase() && text_ == other.text_;
    }

private:
    MeetingAISummarizationError(Case errorCase, QString text);

    static QString describe(Case errorCase, const QString& text);

    QString text_;
};

} // namespace velmora
