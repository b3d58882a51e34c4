#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// No provider can translate into the target language. what() returns the
// user-facing description in UTF-8.
class TranslationPlannerError : public std::runtime_error {
public:
    enum class Case {
        providerUnavailable, // payload: the target language code
    };

    static TranslationPlannerError providerUnavailable(const QString& targetLanguage);

    Case errorCase() const noexcept { return case_; }
    const QString& targetLanguage() const noexcept { return targetLanguage_; }

    // "No translation provider is available for German. Configure your
    // default AI provider or enable Ollama for local-only mode."
    QString message() const;

    bool operator==(const TranslationPlannerError& other) const {
        return case_ == other.case_ && targetLanguage_ == other.targetLanguage_;
    }

private:
    TranslationPlannerError(Case errorCase, QString targetLanguage);

    static QString describe(const QString& targetLanguage);

    Case case_;
    QString targetLanguage_;
};

} // namespace velmora
