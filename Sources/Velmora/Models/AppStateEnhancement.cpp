#include "AppState.h"
#include "AppStateLog.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementEngine.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/AIProviderSelection.h"
#include "VelmoraCore/Enhancement/EnhancementOutputGuard.h"
#include "VelmoraCore/Enhancement/Modes/AppContextProfileResolver.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"
#include "VelmoraCore/Text/TextProcessor.h"
#include "VelmoraCore/Text/VoiceCommandFormatter.h"

#include <QStringList>

#include <exception>

namespace velmora {

namespace {

bool isSmartMode(const TranscriptionMode& mode) {
    return mode.id == BuiltInModes::smart().id;
}

// The labels of what a rewrite was given, in the order the user reads them.
QString successNote(const AIContext& context, const std::optional<AppContextProfile>& profile) {
    QStringList labels;
    if (context.applicationName) {
        labels << *context.applicationName;
    }
    if (context.selectedText) {
        labels << QStringLiteral("selected text");
    }
    if (context.clipboardContent) {
        labels << QStringLiteral("clipboard");
    }
    if (profile) {
        labels << title(*profile);
    }
    if (labels.isEmpty()) {
        return QStringLiteral("AI refinement applied");
    }
    return QStringLiteral("AI used: ") + labels.join(QStringLiteral(", "));
}

} // namespace

void AppState::publishEnhancementOutcome(EnhancementOutcome outcome,
                                         std::optional<quint64> liveSession,
                                         std::optional<quint64> fileSession) {
    if (liveSession && *liveSession != liveTranscriptionSessionGate_.generation) {
        return;
    }
    if (fileSession && *fileSession != fileTranscriptionJobs_.sessionGate().generation) {
        return;
    }
    setLastEnhancementOutcome(std::move(outcome));
}

std::optional<AIProvider> AppState::requestedAIProvider(const TranscriptionMode& mode) const {
    const std::optional<QString> raw =
        mode.aiProvider ? mode.aiProvider : preferences_.defaultAIProvider();
    return raw ? aiProviderFromRawValue(*raw) : std::nullopt;
}

AppState::ModeContext
AppState::modeContext(const TranscriptionMode& mode,
                      const std::optional<AccessibilityContextCapture>& captured) const {
    const AccessibilityContextCapture capture =
        captured ? *captured : accessibilityContextProvider_.captureContext();
    ModeContext result;
    result.context =
        capture.aiContext(mode.useSelectedTextContext, mode.useApplicationContext, std::nullopt);
    result.profile = AppContextProfileResolver::resolve(mode, result.context,
                                                        preferences_.automaticAppProfiles());
    if (mode.useClipboardContext) {
        result.context = capture.aiContext(mode.useSelectedTextContext, mode.useApplicationContext,
                                           pasteboard_->string());
    }
    return result;
}

std::set<AIProvider> AppState::availableAIProviders() const {
    std::set<AIProvider> available;
    for (const AIProvider provider : allAIProviders) {
        if (provider == AIProvider::ollama ||
            !apiKeyManager_.getAIAPIKey(provider).value_or(QString()).isEmpty()) {
            available.insert(provider);
        }
    }
    return available;
}

QCoro::Task<QString> AppState::enhanceWithAI(QString text, TranscriptionMode mode,
                                             std::optional<quint64> liveSession,
                                             std::optional<quint64> fileSession) {
    if (aiEnhancementOverride) {
        const auto replacement = aiEnhancementOverride;
        QCoro::Task<QString> replacing = replacement(text, mode);
        QString result = co_await std::move(replacing);
        co_return result;
    }
    const std::optional<AIProvider> requested = requestedAIProvider(mode);
    const std::optional<AIProvider> provider = AIProviderSelection::resolve(
        requested, preferences_.localOnlyMode(), availableAIProviders());
    if (!provider) {
        if (isSmartMode(mode)) {
            qCInfo(lcAppState) << "No AI provider configured, using local Smart cleanup";
            co_return applyLocalSmartCleanup(text, liveSession, fileSession);
        }
        qCInfo(lcAppState) << "No AI provider configured, skipping enhancement";
        publishEnhancementOutcome(
            {EnhancementOutcome::Case::skipped, QStringLiteral("No provider configured")},
            liveSession, fileSession);
        co_return text;
    }
    if (requested && *requested != *provider) {
        qCInfo(lcAppState, "Falling back from %s to %s for AI enhancement",
               qUtf8Printable(toRawValue(*requested)), qUtf8Printable(toRawValue(*provider)));
    }
    QCoro::Task<QString> enhancing =
        doEnhance(std::move(text), std::move(mode), *provider, liveSession, fileSession);
    QString result = co_await std::move(enhancing);
    co_return result;
}

QCoro::Task<QString> AppState::doEnhance(QString text, TranscriptionMode mode, AIProvider provider,
                                         std::optional<quint64> liveSession,
                                         std::optional<quint64> fileSession) {
    const QString key = apiKeyManager_.getAIAPIKey(provider).value_or(QString());
    if (key.isEmpty() && provider != AIProvider::ollama) {
        const QString providerName = toRawValue(provider);
        if (isSmartMode(mode)) {
            qCCritical(lcAppState, "No API key for AI provider %s, using local Smart cleanup",
                       qUtf8Printable(providerName));
            co_return applyLocalSmartCleanup(text, liveSession, fileSession);
        }
        qCCritical(lcAppState, "No API key for AI provider %s", qUtf8Printable(providerName));
        publishEnhancementOutcome(
            {EnhancementOutcome::Case::skipped, QStringLiteral("No API key for ") + providerName},
            liveSession, fileSession);
        co_return text;
    }
    QCoro::Task<QString> enhancing = performEnhancement(std::move(text), std::move(mode), provider,
                                                        key, liveSession, fileSession);
    QString result = co_await std::move(enhancing);
    co_return result;
}

QCoro::Task<QString> AppState::performEnhancement(QString text, TranscriptionMode mode,
                                                  AIProvider provider, QString apiKey,
                                                  std::optional<quint64> liveSession,
                                                  std::optional<quint64> fileSession) {
    const std::unique_ptr<AIEnhancementEngine> engine = makeEnhancementEngine_();
    const ModeContext sent = modeContext(mode, std::nullopt);
    const bool smart = isSmartMode(mode);
    if (!enhancementProviderHealth_.isAvailable(provider)) {
        qCInfo(lcAppState, "AI enhancement provider %s is temporarily unavailable, using fallback",
               qUtf8Printable(toRawValue(provider)));
        if (smart) {
            co_return applyLocalSmartCleanup(text, liveSession, fileSession);
        }
        publishEnhancementOutcome(
            {EnhancementOutcome::Case::failed,
             toRawValue(provider) + QStringLiteral(" unavailable — kept your original text")},
            liveSession, fileSession);
        co_return text;
    }

    QString enhanced;
    QString failure;
    try {
        const CloudProviderConsent consent(preferences_);
        const std::optional<QString> model = mode.aiModel;
        QCoro::Task<QString> calling = engine->enhance(text, mode, sent.context, provider,
                                                       sent.profile, model, apiKey, consent);
        enhanced = co_await std::move(calling);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!failure.isNull()) {
        enhancementProviderHealth_.recordFailure(provider);
        if (smart) {
            qCCritical(lcAppState, "AI enhancement failed: %s, falling back to local Smart cleanup",
                       qUtf8Printable(failure));
            co_return applyLocalSmartCleanup(text, liveSession, fileSession);
        }
        qCCritical(lcAppState, "AI enhancement failed: %s, using raw text",
                   qUtf8Printable(failure));
        publishEnhancementOutcome(
            {EnhancementOutcome::Case::failed,
             QStringLiteral("AI enhancement failed — kept your original text")},
            liveSession, fileSession);
        co_return text;
    }

    enhancementProviderHealth_.recordSuccess(provider);
    if (!EnhancementOutputGuard::isAcceptable(enhanced, text)) {
        qCCritical(lcAppState)
            << "AI enhancement output failed the integrity gate, using original text";
        publishEnhancementOutcome(
            {EnhancementOutcome::Case::failed,
             QStringLiteral(
                 "AI output didn't look like a clean transcript — kept your original text")},
            liveSession, fileSession);
        co_return text;
    }
    publishEnhancementOutcome(
        {EnhancementOutcome::Case::success, successNote(sent.context, sent.profile)}, liveSession,
        fileSession);
    co_return enhanced;
}

QString AppState::applyLocalSmartCleanup(const QString& text, std::optional<quint64> liveSession,
                                         std::optional<quint64> fileSession) {
    TextProcessingOptions options =
        TextProcessingOptions::fromUserDefaults(preferences_.defaults());
    options.removeFillerWords = true;
    options.autoCapitalize = true;
    options.autoPunctuate = true;
    const QString formatted = VoiceCommandFormatter::format(text, true).text;
    QString processed = TextProcessor::process(formatted, options);
    publishEnhancementOutcome(
        {EnhancementOutcome::Case::localSuccess, QStringLiteral("Smart cleaned text locally")},
        liveSession, fileSession);
    return processed;
}

} // namespace velmora
