/*
 * Picks a strategy by a chain of early returns whose order sets the priority: disabled, same
 * language, Whisper's own translation, then a language model. It works from the request alone and
 * reads no settings itself.
 */
#include "TranslationPlanner.h"

#include "VelmoraCore/Enhancement/Translation/TranslationPlannerError.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

namespace velmora::TranslationPlanner {
namespace {

const QString english = QStringLiteral("en");

std::optional<QString> normalizedLanguageCode(const std::optional<QString>& code) {
    if (!code) {
        return std::nullopt;
    }
    const QString normalized = UnicodeTextSupport::lowercased(code->trimmed());
    // Empty and "auto" both mean that no language is named. The caller decides what that implies:
    // English for a target, unknown for a source.
    if (normalized.isEmpty() || normalized == QLatin1String("auto")) {
        return std::nullopt;
    }
    return normalized;
}

std::optional<AIProvider> firstAvailableProvider(const std::set<AIProvider>& availableProviders) {
    // Walks the full provider list rather than the set, so the list's order decides between
    // several available providers.
    for (const AIProvider provider : allAIProviders) {
        if (availableProviders.contains(provider)) {
            return provider;
        }
    }
    return std::nullopt;
}

} // namespace

TranslationStrategy plan(const TranslationRequest& request) {
    if (!request.isEnabled) {
        return TranslationStrategy::none();
    }
    const QString target = normalizedLanguageCode(request.targetLanguage).value_or(english);
    const std::optional<QString> source = normalizedLanguageCode(request.sourceLanguage);
    // An unknown source never equals the target, so translation goes ahead. " EN " and "en" do
    // match after normalising.
    if (source == target) {
        return TranslationStrategy::none();
    }
    // Tested before any provider is considered, so this route works with no provider available.
    if (request.backend == TranslationBackendKind::localWhisper && target == english) {
        return TranslationStrategy::whisperBuiltinToEnglish();
    }
    const std::set<AIProvider>& available = request.availableProviders;
    // The preferred provider is ignored in this mode; the branch either uses the local server or
    // throws.
    if (request.localOnlyMode) {
        if (available.contains(AIProvider::ollama)) {
            return TranslationStrategy::ai(AIProvider::ollama, target);
        }
        throw TranslationPlannerError::providerUnavailable(target);
    }
    if (request.preferredProvider && available.contains(*request.preferredProvider)) {
        return TranslationStrategy::ai(*request.preferredProvider, target);
    }
    if (const std::optional<AIProvider> provider = firstAvailableProvider(available)) {
        return TranslationStrategy::ai(*provider, target);
    }
    throw TranslationPlannerError::providerUnavailable(target);
}

} // namespace velmora::TranslationPlanner
