#include "MeetingEntityExtractionError.h"

#include <utility>

namespace velmora {

MeetingEntityExtractionError::MeetingEntityExtractionError(Case errorCase, QString text)
    : CaseError(errorCase, describe(errorCase, text).toStdString()), text_(std::move(text)) {}

MeetingEntityExtractionError MeetingEntityExtractionError::apiError(const QString& message) {
    return MeetingEntityExtractionError(Case::apiError, message);
}

MeetingEntityExtractionError MeetingEntityExtractionError::noProvider() {
    return MeetingEntityExtractionError(Case::noProvider, {});
}

MeetingEntityExtractionError MeetingEntityExtractionError::invalidURL() {
    return MeetingEntityExtractionError(Case::invalidURL, {});
}

MeetingEntityExtractionError MeetingEntityExtractionError::parseError() {
    return MeetingEntityExtractionError(Case::parseError, {});
}

QString MeetingEntityExtractionError::describe(Case errorCase, const QString& text) {
    switch (errorCase) {
    case Case::apiError:
        return QStringLiteral("API error: ") + text;
    case Case::noProvider:
        return QStringLiteral("No AI provider configured for entity extraction");
    case Case::invalidURL:
        return QStringLiteral("Invalid API URL");
    case Case::parseError:
        return QStringLiteral("Failed to parse AI response");
    }
    return {};
}

} // namespace velmora
