/*
 * Builds the errors of a failed summary request, pairing each case with its description and, for
 * apiError, the message as payload.
 */
#include "MeetingAISummarizationError.h"

#include <utility>

namespace velmora {

// The base class is initialised before text_, so describe still reads the full text before it is
// moved away.
MeetingAISummarizationError::MeetingAISummarizationError(Case errorCase, QString text)
    : CaseError(errorCase, describe(errorCase, text).toStdString()), text_(std::move(text)) {}

MeetingAISummarizationError MeetingAISummarizationError::apiError(const QString& message) {
    return MeetingAISummarizationError(Case::apiError, message);
}

MeetingAISummarizationError MeetingAISummarizationError::invalidURL() {
    return MeetingAISummarizationError(Case::invalidURL, {});
}

MeetingAISummarizationError MeetingAISummarizationError::parseError() {
    return MeetingAISummarizationError(Case::parseError, {});
}

QString MeetingAISummarizationError::describe(Case errorCase, const QString& text) {
    switch (errorCase) {
    case Case::apiError:
        return QStringLiteral("API error: ") + text;
    case Case::invalidURL:
        return QStringLiteral("Invalid API URL");
    case Case::parseError:
        return QStringLiteral("Failed to parse AI response");
    }
    // Reached only by a value outside the cases above, which gets an empty description.
    return {};
}

} // namespace velmora
