#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <utility>

namespace velmora {

// The common part of the errors of a meeting's requests to a language
// model: `Error` derives from MeetingAIRequestError<Error, ItsCases>, whose
// cases include apiError (payload: a message), invalidURL and parseError.
// Holds the case, the payload text and the description, and gives those
// three cases their factories and texts; the error adds only its other
// cases. what() returns the description in UTF-8; it is only logged, never
// shown.
template <typename Error, typename CaseEnum>
class MeetingAIRequestError : public kestrune::CaseError<CaseEnum> {
public:
    using Case = CaseEnum;

    static Error apiError(const QString& message) { return Error(Case::apiError, message); }
    static Error invalidURL() { return Error(Case::invalidURL, {}); }
    static Error parseError() { return Error(Case::parseError, {}); }

    const QString& payloadText() const noexcept { return text_; }

    // "API error: <message>", "Invalid API URL", "Failed to parse AI
    // response", or the error's own text for its other cases.
    QString message() const { return message_; }

    bool operator==(const MeetingAIRequestError& other) const {
        return this->errorCase() == other.errorCase() && text_ == other.text_;
    }

protected:
    // `ownDescription` describes a case other than the three above.
    MeetingAIRequestError(Case errorCase, QString text, const QString& ownDescription = {})
        : kestrune::CaseError<CaseEnum>(errorCase,
                                        describe(errorCase, text, ownDescription).toStdString())
        , message_(describe(errorCase, text, ownDescription))
        , text_(std::move(text)) {}

private:
    static QString describe(Case errorCase, const QString& text, const QString& ownDescription) {
        if (errorCase == Case::apiError) {
            return QStringLiteral("API error: ") + text;
        }
        if (errorCase == Case::invalidURL) {
            return QStringLiteral("Invalid API URL");
        }
        if (errorCase == Case::parseError) {
            return QStringLiteral("Failed to parse AI response");
        }
        return ownDescription;
    }

    QString message_;
    QString text_;
};

} // namespace velmora
