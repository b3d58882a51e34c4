/*
 * Has a language model rewrite a transcript and falls back to text the user can still use when
 * that fails. enhanceWithAI chooses a provider, doEnhance looks up its key, and performEnhancement
 * gathers context, asks the engine through ask and checks the answer. On this path each return
 * reports one outcome to the listener, except with the override or after the enhancer is
 * destroyed. enhanceCommandModeInstruction shares the provider choice, context and ask, but hands
 * its failures back as values. Since the enhancer may vanish during an await, code after ask must
 * check enhancerGone before using members.
 */
#include "TranscriptEnhancer.h"

#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/AIProviderSelection.h"
#include "VelmoraCore/Enhancement/EnhancementOutputGuard.h"
#include "VelmoraCore/Enhancement/Modes/AppContextProfileResolver.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/SmartTranscriptionSupport.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QStringList>

#include <exception>

namespace velmora {

namespace {

constexpr const char* enhancerName = "TranscriptEnhancer";

bool isSmartMode(const TranscriptionMode& mode) {
    // Only the id counts, so a user's copy of Smart with an id of its own does not get the local
    // cleanup.
    return mode.id == BuiltInModes::smart().id;
}

// The labels of what a rewrite was given, in the order the user reads them.
QString successNote(const AIContext& context, const std::optional<AppContextProfile>& profile) {
    // Here a field counts when it is present, even if its text is empty. An application name
    // "Editor" with selected text, no clipboard and no profile gives "AI used: Editor, selected
    // text".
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
    // Without this case a rewrite that had no context would show "AI used: " with nothing after
    // it.
    if (labels.isEmpty()) {
        return QStringLiteral("AI refinement applied");
    }
    return QStringLiteral("AI used: ") + labels.join(QStringLiteral(", "));
}

} // namespace

// Services comes by value, so its handles can be moved out. Each member is used by a single
// initialiser, so none is read after its move, whatever order the fields are declared in.
TranscriptEnhancer::TranscriptEnhancer(Services services, Listener listener)
    : preferences_(std::move(services.preferences))
    , apiKeys_(givenService(services.apiKeys, enhancerName, "API keys"))
    , providerHealth_(givenService(services.providerHealth, enhancerName, "provider health"))
    , accessibilityContext_(
          givenService(services.accessibilityContext, enhancerName, "accessibility context"))
    , pasteboard_(givenHandle(std::move(services.pasteboard), enhancerName, "pasteboard"))
    , makeEngine_(givenHandle(std::move(services.makeEngine), enhancerName, "engine factory"))
    , log_(givenHandle(services.log, enhancerName, "log"))
    , listener_(std::move(listener)) {}

std::set<AIProvider> TranscriptEnhancer::availableAIProviders() const {
    std::set<AIProvider> available;
    for (const AIProvider provider : allAIProviders) {
        // ollama counts as available without a key; any other provider needs a stored, non-empty
        // one. A missing key and an empty key are treated alike.
        if (provider == AIProvider::ollama ||
            !apiKeys_.getAIAPIKey(provider).value_or(QString()).isEmpty()) {
            available.insert(provider);
        }
    }
    return available;
}

std::optional<AIProvider>
TranscriptEnhancer::requestedProvider(const TranscriptionMode& mode) const {
    // The preference is asked only when the mode names no provider. A name that
    // aiProviderFromRawValue does not know is not replaced by the default here.
    const std::optional<QString> raw =
        mode.aiProvider ? mode.aiProvider : preferences_.defaultAIProvider();
    return raw ? aiProviderFromRawValue(*raw) : std::nullopt;
}

// The result may differ from the requested provider, because resolve also weighs the local-only
// setting and the providers that are available. Settings and keys are read anew on each call.
std::optional<AIProvider> TranscriptEnhancer::chosenProvider(const TranscriptionMode& mode) const {
    return AIProviderSelection::resolve(requestedProvider(mode), preferences_.localOnlyMode(),
                                        availableAIProviders());
}

TranscriptEnhancer::ModeContext
TranscriptEnhancer::modeContext(const TranscriptionMode& mode,
                                const std::optional<AccessibilityContextCapture>& captured) const {
    // A capture handed in by the caller wins over a new one, so the context can date from an
    // earlier moment than this call.
    const AccessibilityContextCapture capture =
        captured ? *captured : accessibilityContext_.captureContext();
    ModeContext result;
    result.context =
        capture.aiContext(mode.useSelectedTextContext, mode.useApplicationContext, std::nullopt);
    // The profile is resolved while the context still lacks the clipboard, so clipboard text
    // cannot sway which profile is chosen. Keep this before the block below.
    result.profile = AppContextProfileResolver::resolve(mode, result.context,
                                                        preferences_.automaticAppProfiles());
    // The pasteboard is read only for a mode that asks for it. The context is then built again
    // from the same capture, so the other fields come from the same moment.
    if (mode.useClipboardContext) {
        result.context = capture.aiContext(mode.useSelectedTextContext, mode.useApplicationContext,
                                           pasteboard_->string());
    }
    return result;
}

QCoro::Task<TranscriptEnhancer::ProviderAnswer>
TranscriptEnhancer::ask(AIEnhancementEngine& engine, QString text, TranscriptionMode mode,
                        ModeContext sent, AIProvider provider, std::optional<QString> model,
                        QString apiKey) {
    // Taken before the await, while the enhancer surely exists. The weak pointer lives in the
    // coroutine's frame and can still be asked after the enhancer is gone.
    const std::weak_ptr<const bool> lifetime = lifetime_;
    ProviderAnswer answer;
    try {
        // Made for each call from the current preferences. It stays in this frame until the engine
        // has answered, and being inside the try, a failure to build it is handled like a failed
        // request.
        const CloudProviderConsent consent(preferences_);
        QCoro::Task<QString> calling =
            engine.enhance(std::move(text), std::move(mode), std::move(sent.context), provider,
                           std::move(sent.profile), std::move(model), std::move(apiKey), consent);
        answer.text = co_await std::move(calling);
    } catch (const std::exception& error) {
        // Exceptions go no further than this; callers see them as a failure text in the answer.
        answer.failure = QString::fromUtf8(error.what());
    } catch (...) {
        answer.failure = QStringLiteral("unknown error");
    }
    // Must come before any member is used: if the enhancer was destroyed during the await,
    // providerHealth_ can no longer be reached through it. The caller learns this from
    // enhancerGone.
    if (lifetime.expired()) {
        answer.enhancerGone = true;
        co_return answer;
    }
    // A null failure means success. The test is isNull, not isEmpty, so an exception whose what()
    // is "" still counts as a failure.
    if (answer.failure.isNull()) {
        providerHealth_.recordSuccess(provider);
    } else {
        providerHealth_.recordFailure(provider);
    }
    co_return answer;
}

void TranscriptEnhancer::report(const EnhancementOutcome& outcome, const Sessions& sessions) const {
    // The listener is optional; without one the outcome is dropped.
    if (listener_.outcome) {
        listener_.outcome(outcome, sessions);
    }
}

QCoro::Task<QString> TranscriptEnhancer::enhanceWithAI(QString text, TranscriptionMode mode,
                                                       Sessions sessions) {
    // A set override replaces the whole path: no provider is chosen, no key is read and no outcome
    // is reported.
    if (aiEnhancementOverride) {
        // Works on a copy, so the callable and what it captured stay alive across the await even
        // if the member is replaced meanwhile.
        const auto replacement = aiEnhancementOverride;
        QCoro::Task<QString> replacing = replacement(text, mode);
        QString result = co_await std::move(replacing);
        co_return result;
    }
    // Kept beside the final choice only so that a switch to another provider can be logged below.
    const std::optional<AIProvider> requested = requestedProvider(mode);
    const std::optional<AIProvider> provider = chosenProvider(mode);
    if (!provider) {
        // Smart mode can still tidy the text on the device, so it reports a local success; other
        // modes return the text untouched and report it as skipped.
        if (isSmartMode(mode)) {
            qCInfo(log_) << "No AI provider configured, using local Smart cleanup";
            co_return applyLocalSmartCleanup(text, sessions);
        }
        qCInfo(log_) << "No AI provider configured, skipping enhancement";
        report({EnhancementOutcome::Case::skipped, QStringLiteral("No provider configured")},
               sessions);
        co_return text;
    }
    if (requested && *requested != *provider) {
        qCInfo(log_, "Falling back from %s to %s for AI enhancement",
               qUtf8Printable(toRawValue(*requested)), qUtf8Printable(toRawValue(*provider)));
    }
    QCoro::Task<QString> enhancing =
        doEnhance(std::move(text), std::move(mode), *provider, sessions);
    // From here on only locals are used, since the enhancer may have been destroyed during the
    // await.
    QString result = co_await std::move(enhancing);
    co_return result;
}

QCoro::Task<QString> TranscriptEnhancer::doEnhance(QString text, TranscriptionMode mode,
                                                   AIProvider provider, Sessions sessions) {
    const QString key = apiKeys_.getAIAPIKey(provider).value_or(QString());
    // The key is read again here, so one that is missing by now is caught before a request is
    // made. Only ollama goes on with an empty key.
    if (key.isEmpty() && provider != AIProvider::ollama) {
        const QString providerName = toRawValue(provider);
        if (isSmartMode(mode)) {
            qCCritical(log_, "No API key for AI provider %s, using local Smart cleanup",
                       qUtf8Printable(providerName));
            co_return applyLocalSmartCleanup(text, sessions);
        }
        qCCritical(log_, "No API key for AI provider %s", qUtf8Printable(providerName));
        report(
            {EnhancementOutcome::Case::skipped, QStringLiteral("No API key for ") + providerName},
            sessions);
        co_return text;
    }
    QCoro::Task<QString> enhancing =
        performEnhancement(std::move(text), std::move(mode), provider, key, sessions);
    QString result = co_await std::move(enhancing);
    co_return result;
}

QCoro::Task<QString> TranscriptEnhancer::performEnhancement(QString text, TranscriptionMode mode,
                                                            AIProvider provider, QString apiKey,
                                                            Sessions sessions) {
    // This frame owns the engine and ask only borrows it, so it must live until the await below
    // has ended.
    const std::unique_ptr<AIEnhancementEngine> engine = makeEngine_();
    // Gathered before the first await and kept, because the success note later describes exactly
    // this context.
    const ModeContext sent = modeContext(mode, std::nullopt);
    const bool smart = isSmartMode(mode);
    // A provider marked unavailable is not contacted, and its health record stays as it is. Smart
    // mode cleans up locally; other modes keep the original text.
    if (!providerHealth_.isAvailable(provider)) {
        qCInfo(log_, "AI enhancement provider %s is temporarily unavailable, using fallback",
               qUtf8Printable(toRawValue(provider)));
        if (smart) {
            co_return applyLocalSmartCleanup(text, sessions);
        }
        report({EnhancementOutcome::Case::failed,
                toRawValue(provider) + QStringLiteral(" unavailable — kept your original text")},
               sessions);
        co_return text;
    }

    const std::optional<QString> model = mode.aiModel;
    // text, mode and sent are passed as copies, not moved: the original text is needed for every
    // fallback and for the output check, and sent for the success note.
    QCoro::Task<ProviderAnswer> asking = ask(*engine, text, mode, sent, provider, model, apiKey);
    const ProviderAnswer answer = co_await std::move(asking);
    if (answer.enhancerGone) {
        // Nobody is left to tell: the text goes back as it came.
        co_return text;
    }
    const QString& failure = answer.failure;
    // The failure text goes to the log only; the listener gets a fixed sentence without provider
    // details.
    if (!failure.isNull()) {
        if (smart) {
            qCCritical(log_, "AI enhancement failed: %s, falling back to local Smart cleanup",
                       qUtf8Printable(failure));
            co_return applyLocalSmartCleanup(text, sessions);
        }
        qCCritical(log_, "AI enhancement failed: %s, using raw text", qUtf8Printable(failure));
        report({EnhancementOutcome::Case::failed,
                QStringLiteral("AI enhancement failed — kept your original text")},
               sessions);
        co_return text;
    }

    const QString& enhanced = answer.text;
    // The answer is judged against the original text before it may replace it. ask has already
    // recorded the provider as healthy by now, so a rejected answer does not count against the
    // provider.
    if (!EnhancementOutputGuard::isAcceptable(enhanced, text)) {
        qCCritical(log_) << "AI enhancement output failed the integrity gate, using original text";
        report({EnhancementOutcome::Case::failed,
                QStringLiteral(
                    "AI output didn't look like a clean transcript — kept your original text")},
               sessions);
        co_return text;
    }
    report({EnhancementOutcome::Case::success, successNote(sent.context, sent.profile)}, sessions);
    co_return enhanced;
}

QString TranscriptEnhancer::applyLocalSmartCleanup(const QString& text, const Sessions& sessions) {
    // Runs without a provider, with options read from the user defaults at this moment. It reports
    // the outcome itself, so callers return its result without a report of their own.
    QString processed = SmartTranscriptionSupport::applyLocalCleanup(
        text, TextProcessingOptions::fromUserDefaults(preferences_.defaults()));
    report({EnhancementOutcome::Case::localSuccess, QStringLiteral("Smart cleaned text locally")},
           sessions);
    return processed;
}

QCoro::Task<InstructionRewrite> TranscriptEnhancer::enhanceCommandModeInstruction(
    QString instruction, std::optional<AccessibilityContextCapture> captured,
    TranscriptionMode mode) {
    using Failure = InstructionRewrite::Failure;
    // Gathered before the provider is chosen, and with the caller's capture if there is one, so a
    // command can work on the selection as it was when captured.
    const ModeContext sent = modeContext(mode, captured);
    const std::optional<AIProvider> provider = chosenProvider(mode);
    // A command has no original transcript to fall back on, so each failure returns a reason
    // instead of text, and the listener is not told.
    if (!provider) {
        qCCritical(log_) << "Command mode: no configured AI provider is available";
        co_return InstructionRewrite::failed(Failure::noProvider);
    }
    const QString key = apiKeys_.getAIAPIKey(*provider).value_or(QString());
    const std::unique_ptr<AIEnhancementEngine> engine = makeEngine_();
    // Same health record as for transcripts: failures there can block commands, and failed
    // commands can block transcripts.
    if (!providerHealth_.isAvailable(*provider)) {
        qCInfo(log_, "Command mode AI provider %s is temporarily unavailable",
               qUtf8Printable(toRawValue(*provider)));
        co_return InstructionRewrite::failed(Failure::providerUnavailable);
    }
    // A command runs on the provider's default model, whatever the mode
    // names.
    const std::optional<QString> model;
    QCoro::Task<ProviderAnswer> asking =
        ask(*engine, std::move(instruction), mode, sent, *provider, model, key);
    const ProviderAnswer answer = co_await std::move(asking);
    // Returns without logging, because log_ belongs to the enhancer that no longer exists. The
    // caller sees an ordinary failed request.
    if (answer.enhancerGone) {
        co_return InstructionRewrite::failed(Failure::requestFailed);
    }
    if (!answer.failure.isNull()) {
        qCCritical(log_, "Command mode AI enhancement failed: %s", qUtf8Printable(answer.failure));
        co_return InstructionRewrite::failed(Failure::requestFailed);
    }
    // The answer is passed on as received. It may rightly differ a lot from the spoken
    // instruction, so it is not compared with it as a transcript rewrite is.
    co_return InstructionRewrite::rewritten(answer.text);
}

} // namespace velmora
