/*
 * Carries a finished transcript through two stages: a plan drawn from the mode, the preferences
 * and the detected language, then a language-model call when the plan names a provider.
 * applyTranslationIfNeeded() runs both, while translate() can also be called directly and
 * therefore checks the key itself. Preferences, the selected backend and the keys are queried on
 * each call, with no result cached here. Both are coroutines, so an error from planning or from
 * the provider surfaces when the caller awaits the task.
 */
#include "TranscriptTranslator.h"

#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Enhancement/Translation/TranslationPlanner.h"
#include "VelmoraCore/Enhancement/Translation/TranslationPromptBuilder.h"
#include "VelmoraCore/Enhancement/Translation/TranslationRequest.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Support/GivenService.h"

#include <QUuid>

namespace velmora {

namespace {

constexpr const char* translatorName = "TranscriptTranslator";

// The one-off mode that has the engine translate instead of clean up.
TranscriptionMode translationMode(const QString& targetLanguage) {
    TranscriptionMode mode;
    // A fresh id on each call keeps this throwaway mode from matching another one.
    mode.id = QUuid::createUuid();
    mode.name = QStringLiteral("Translation");
    mode.icon = QStringLiteral("waveform");
    mode.isBuiltIn = false;
    mode.aiEnabled = true;
    mode.aiPrompt = TranslationPromptBuilder::systemPrompt(targetLanguage);
    mode.language = targetLanguage;
    return mode;
}

} // namespace

TranscriptTranslator::TranscriptTranslator(Services services)
    : preferences_(std::move(services.preferences))
    , apiKeys_(givenService(services.apiKeys, translatorName, "API keys"))
    , selectedBackend_(givenHandle(std::move(services.selectedBackend), translatorName, "backend"))
    , makeEngine_(givenHandle(std::move(services.makeEngine), translatorName, "engine factory")) {}

std::set<AIProvider> TranscriptTranslator::availableTranslationProviders() const {
    const bool localOnly = preferences_.localOnlyMode();
    std::set<AIProvider> available;
    for (const AIProvider provider : allAIProviders) {
        if (provider == AIProvider::ollama) {
            // Inserted without a key lookup. In local-only mode the test below stops at its first
            // operand, so no key is read at all.
            available.insert(provider);
        } else if (!localOnly && !apiKeys_.getAIAPIKey(provider).value_or(QString()).isEmpty()) {
            available.insert(provider);
        }
    }
    return available;
}

TranslationStrategy TranscriptTranslator::plannedTranslationStrategy(
    const std::optional<QString>& detectedLanguage,
    const std::optional<TranscriptionMode>& mode) const {
    const bool modeNamesLanguage = mode && mode->outputLanguage.has_value();
    // Only a mode that both names a language and rewrites is skipped here. One with output
    // language "de" and AI off goes on to the branch below, which plans German even when the
    // translation setting is off.
    if (modeNamesLanguage && mode->aiEnabled) {
        return TranslationStrategy::none();
    }
    TranslationRequest request;
    if (modeNamesLanguage) {
        request.isEnabled = true;
        request.targetLanguage = *mode->outputLanguage;
    } else {
        request.isEnabled = preferences_.translationEnabled();
        request.targetLanguage = preferences_.translationTargetLanguage();
    }
    // Without a detected language the user's selected one stands in. If that is "auto", the
    // planner treats the source as unknown and does not skip the translation.
    request.sourceLanguage = detectedLanguage
                                 ? detectedLanguage
                                 : std::optional<QString>(preferences_.selectedLanguage());
    request.backend = selectedBackend_() == TranscriptionBackend::whisperLocal
                          ? TranslationBackendKind::localWhisper
                          : TranslationBackendKind::cloudTranscription;
    request.localOnlyMode = preferences_.localOnlyMode();
    const std::optional<QString> preferred = preferences_.defaultAIProvider();
    // With no stored default this stays empty, and the planner falls back to the first available
    // provider.
    request.preferredProvider = preferred ? aiProviderFromRawValue(*preferred) : std::nullopt;
    // Each provider's key is a keyring lookup: only a translation that may
    // happen asks for them.
    if (request.isEnabled) {
        request.availableProviders = availableTranslationProviders();
    }
    return TranslationPlanner::plan(request);
}

QCoro::Task<QString> TranscriptTranslator::applyTranslationIfNeeded(
    QString text, std::optional<QString> detectedLanguage, std::optional<TranscriptionMode> mode) {
    const TranslationStrategy strategy = plannedTranslationStrategy(detectedLanguage, mode);
    // Whisper's built-in translation also leaves here with the text unchanged, since that plan
    // involves no language model.
    if (strategy.kind != TranslationStrategy::Kind::ai || !strategy.provider) {
        co_return text;
    }
    const AIProvider provider = *strategy.provider;
    QCoro::Task<QString> translating =
        translate(std::move(text), strategy.targetLanguage, provider);
    QString translated = co_await std::move(translating);
    co_return translated;
}

QCoro::Task<QString> TranscriptTranslator::translate(QString text, QString targetLanguage,
                                                     AIProvider provider) {
    if (translationOverride) {
        // The copy lives in the coroutine frame, so reassigning the member while the replacement
        // is suspended cannot destroy the callable it is running from. This path comes before the
        // key check and needs no key.
        const auto replacement = translationOverride;
        QCoro::Task<QString> replacing = replacement(text, targetLanguage, provider);
        QString result = co_await std::move(replacing);
        co_return result;
    }
    // A missing key and an empty one are treated alike: both stop every provider except the local
    // server.
    const QString key = apiKeys_.getAIAPIKey(provider).value_or(QString());
    if (provider != AIProvider::ollama && key.isEmpty()) {
        throw AIEnhancementError::noAPIKey();
    }
    const TranscriptionMode mode = translationMode(targetLanguage);
    // The engine and the arguments below are named locals so that they outlive the suspension at
    // co_await. The context, profile and model stay empty: the request carries nothing about the
    // user's surroundings and names no model.
    const std::unique_ptr<AIEnhancementEngine> engine = makeEngine_();
    const CloudProviderConsent consent(preferences_);
    const AIContext context;
    const std::optional<AppContextProfile> profile;
    const std::optional<QString> model;
    QCoro::Task<QString> calling =
        engine->enhance(text, mode, context, provider, profile, model, key, consent);
    QString translated = co_await std::move(calling);
    co_return translated;
}

} // namespace velmora
