#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A failed request for a meeting's summary draft. what() returns the
// description in UTF-8; it is only logged, never shown.
class MeetingAISummarizationError : public std::runtime_error {
public:
    enum class Case {
        apiError, // payload: a message
        invalidURL,
        parseError,
    };

    static MeetingAISummarizationError apiError(const QString& message);
    static MeetingAISummarizationError invalidURL();
    static MeetingAISummarizationError parseError();

    Case errorCase() const noexcept { return case_; }
    const QString& payloadText() const noexcept { return text_; }

    // "API error: <message>", "Invalid API URL", "Failed to parse AI
    // response".
    QString message() const { return describe(case_, text_); }

    bool operator==(const MeetingAISummarizationError& other) const {
        return case_ == other.case_ && text_ == other.text_;
    }

private:
    MeetingAISummarizationError(Case errorCase, QString text);

    static QString describe(Case errorCase, const QString& text);

    Case case_;
    QString text_;
};

} // namespace velmora
