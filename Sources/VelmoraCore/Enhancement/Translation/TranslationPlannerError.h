#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of TranslationPlannerError.
enum class TranslationPlannerErrorCase {
    providerUnavailable, // payload: the target language code
};

// No provider can translate into the target language. what() returns the
// user-facing description in UTF-8.
class TranslationPlannerError : public kestrune::CaseError<TranslationPlannerErrorCase> {
public:
    using Case = TranslationPlannerErrorCase;

    static TranslationPlannerError providerUnavailable(const QString& targetLanguage);

    const QString& targetLanguage() const noexcept { return targetLanguage_; }

    // "No translation provider is available for German. Configure your
    // default AI provider or enable Ollama for local-only mode."
    QString message() const;

    bool operator==(const TranslationPlannerError& other) const {
        return errorCase() == other.errorCase() && targetLanguage_ == other.targetLanguage_;
    }

private:
    TranslationPlannerError(Case errorCase, QString targetLanguage);

    static QString describe(const QString& targetLanguage);

    QString targetLanguage_;
};

} // namespace velmora
