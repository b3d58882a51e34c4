/*
 * Builds the planner's error and its user-facing text, which describe() composes for both what()
 * and message(). The language code is kept beside the text for comparison and later use.
 */
#include "TranslationPlannerError.h"

#include "VelmoraCore/Enhancement/Translation/TranslationLanguageCatalog.h"

#include <utility>

namespace velmora {

TranslationPlannerError
TranslationPlannerError::providerUnavailable(const QString& targetLanguage) {
    return TranslationPlannerError(Case::providerUnavailable, targetLanguage);
}

TranslationPlannerError::TranslationPlannerError(Case errorCase, QString targetLanguage)
    : CaseError(errorCase, describe(targetLanguage).toStdString())
    , targetLanguage_(std::move(targetLanguage)) {}

QString TranslationPlannerError::message() const {
    return describe(targetLanguage_);
}

QString TranslationPlannerError::describe(const QString& targetLanguage) {
    return QStringLiteral("No translation provider is available for ") +
           TranslationLanguageCatalog::displayName(targetLanguage) +
           QStringLiteral(". Configure your default AI provider or enable Ollama for local-only "
                          "mode.");
}

} // namespace velmora
