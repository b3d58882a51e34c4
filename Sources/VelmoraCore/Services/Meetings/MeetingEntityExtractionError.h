#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A failed request for a meeting's participants, action items and topics. what() returns the
// description in UTF-8; it is only logged, never shown.
class MeetingEntityExtractionError : public std::runtime_error {
public:
    enum class Case {
        apiError, // payload: a message
        noProvider,
        invalidURL,
        parseError,
    };

    static MeetingEntityExtractionError apiError(const QString& message);
    static MeetingEntityExtractionError noProvider();
    static MeetingEntityExtractionError invalidURL();
    static MeetingEntityExtractionError parseError();

    Case errorCase() const noexcept { return case_; }
    const QString& payloadText() const noexcept { return text_; }

    // "API error: <message>", "No AI provider configured for entity
    // extraction", "Invalid API URL", "Failed to parse AI response".
    QString message() const { return describe(case_, text_); }

    bool operator==(const MeetingEntityExtractionError& other) const {
        return case_ == other.case_ && text_ == other.text_;
    }

private:
    MeetingEntityExtractionError(Case errorCase, QString text);

    static QString describe(Case errorCase, const QString& text);

    Case case_;
    QString text_;
};

} // namespace velmora
