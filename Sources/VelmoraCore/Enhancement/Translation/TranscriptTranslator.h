#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Enhancement/AIEnhancementEngine.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Enhancement/Translation/TranslationStrategy.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Providers/AIProvider.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>

namespace velmora {

class APIKeyManager;

// The translation of a finished transcript, for a dictation and a file job:
// plans it from the mode's output language or the translation settings, the
// detected language and the engine in use (local Whisper translates into
// English itself), then has a language model translate it. Errors of the
// plan and of the provider reach the caller.
//
// Main thread only; the services given must outlive it.
class TranscriptTranslator {
public:
    struct Services {
        AppPreferences preferences;
        APIKeyManager* apiKeys = nullptr;
        // The engine the next transcription uses.
        std::function<TranscriptionBackend()> selectedBackend{};
        // The engine of one translation.
        AIEnhancementEngineFactory makeEngine{};
    };

    // Every service is required.
    explicit TranscriptTranslator(Services services);

    // The text translated as plannedTranslationStrategy() says, else unchanged.
    QCoro::Task<QString> applyTranslationIfNeeded(QString text,
                                                  std::optional<QString> detectedLanguage,
                                                  std::optional<TranscriptionMode> mode);
    // A mode that names a language and rewrites translates while it
    // rewrites, so it plans none.
    TranslationStrategy
    plannedTranslationStrategy(const std::optional<QString>& detectedLanguage,
                               const std::optional<TranscriptionMode>& mode) const;
    // The allowed providers (only the local server in local-only mode) that
    // are usable now: the local server always, others with a key.
    std::set<AIProvider> availableTranslationProviders() const;
    // The text in targetLanguage by provider, which needs a key unless it is
    // the local server (AIEnhancementError::noAPIKey()).
    QCoro::Task<QString> translate(QString text, QString targetLanguage, AIProvider provider);

    // When set, replaces the provider call of translate().
    std::function<QCoro::Task<QString>(QString, QString, AIProvider)> translationOverride;

private:
    const AppPreferences preferences_;
    APIKeyManager& apiKeys_;
    const std::function<TranscriptionBackend()> selectedBackend_;
    const AIEnhancementEngineFactory makeEngine_;
};

} // namespace velmora
