/*
 * Turns one transcript into one chat request and returns the model's final answer. enhance first
 * lets pass-through modes out, then requires consent, and only after that composes the system
 * prompt and picks the client: one for Anthropic, another for the remaining providers.
 * Instructions and context travel in the system prompt, while the transcript alone is the user
 * message. Both paths end in ThinkingResponseParser, and failures reach the caller as exceptions.
 */
#include "AIEnhancementEngine.h"

#include "VelmoraCore/Enhancement/AIEnhancementLog.h"
#include "VelmoraCore/Enhancement/LanguageModels/AnthropicMessagesClient.h"
#include "VelmoraCore/Enhancement/LanguageModels/OpenAICompatibleChatClient.h"
#include "VelmoraCore/Enhancement/LanguageModels/ThinkingResponseParser.h"
#include "VelmoraCore/Enhancement/Presentation/AIContextPrivacyDisclosure.h"
#include "VelmoraCore/Enhancement/Translation/TranslationLanguageCatalog.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/AIProviderRuntimeConfiguration.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/NonBlankText.h"

#include <QStringList>

#include <utility>

namespace velmora {
namespace {

QString outputLanguageInstruction(const QString& languageCode) {
    const QString name = TranslationLanguageCatalog::displayName(languageCode);
    return QStringLiteral("Output language: ") + name +
           QStringLiteral(". Write your entire response in ") + name + u'.';
}

QString profileInstruction(AppContextProfile profile) {
    return QStringLiteral("App profile: ") + title(profile) + u'\n' + instructions(profile);
}

// Numbers the examples from 1 and puts a blank line between them. The caller skips an empty list,
// which would otherwise leave a bare heading in the prompt.
QString examplesBlock(const QList<ModeExample>& examples) {
    QStringList blocks;
    for (qsizetype index = 0; index < examples.size(); ++index) {
        const ModeExample& example = examples.at(index);
        blocks.append(QStringLiteral("Example ") + QString::number(index + 1) +
                      QStringLiteral("\nInput:\n") + example.input + QStringLiteral("\nOutput:\n") +
                      example.output);
    }
    return QStringLiteral("Examples:\n") + blocks.join(QStringLiteral("\n\n"));
}

// Sets just these three fields; any others keep the values a default ChatCompletionRequest has.
ChatCompletionRequest chatRequest(QString model, QString systemPrompt, QString userMessage) {
    ChatCompletionRequest request;
    request.model = std::move(model);
    request.systemPrompt = std::move(systemPrompt);
    request.userMessage = std::move(userMessage);
    return request;
}

} // namespace

AIEnhancementEngine::AIEnhancementEngine(ProviderHTTPTransport& transport,
                                         std::shared_ptr<UserDefaultsStore> defaults,
                                         ProviderEndpoints endpoints)
    : transport_(transport), defaults_(std::move(defaults)), endpoints_(std::move(endpoints)) {}

// The parameters are taken by value because the coroutine's frame then owns them across the
// suspension at co_await; references could dangle once the caller moves on.
QCoro::Task<QString> AIEnhancementEngine::enhance(QString text, TranscriptionMode mode,
                                                  AIContext context, AIProvider provider,
                                                  std::optional<AppContextProfile> automaticProfile,
                                                  std::optional<QString> model, QString apiKey,
                                                  CloudProviderConsent consent,
                                                  std::stop_token stopToken) {
    if (!mode.aiEnabled || mode.aiPrompt.isEmpty()) {
        co_return text;
    }
    // Has to stay ahead of the request: a missing consent throws here, before the prompt is built
    // or anything is sent. The categories are derived from the same context that buildSystemPrompt
    // receives, so the check follows what this rewrite would send.
    consent.requireAcknowledgement(provider, CloudProviderConsent::ContentType::aiText,
                                   AIContextPrivacyDisclosure::aiEnhancementCategories(context));

    // value_or evaluates its argument even when a model was given, so the default is looked up for
    // every rewrite. A model that is present but empty is used as it stands.
    const QString chosenModel = model.value_or(defaultModel(provider, AppPreferences(defaults_)));
    QString systemPrompt = buildSystemPrompt(mode, context, automaticProfile);
    const QString providerRawValue = toRawValue(provider);
    qCInfo(lcAIEnhancement).noquote() << QStringLiteral("AI enhancement: provider=%1, model=%2")
                                             .arg(providerRawValue, chosenModel);

    // No address is resolved on this branch, since callAnthropic takes the host from endpoints_
    // itself.
    if (provider == AIProvider::anthropic) {
        co_return co_await callAnthropic(std::move(apiKey), chosenModel, std::move(systemPrompt),
                                         std::move(text), anthropicProviderName,
                                         std::move(stopToken));
    }
    // The base URL is worked out anew for each request, so a changed server address in the
    // defaults applies from the next rewrite on.
    co_return co_await callOpenAICompatible(
        AIProviderRuntimeConfiguration::baseURL(provider, *defaults_, endpoints_),
        std::move(apiKey), chosenModel, std::move(systemPrompt), std::move(text), providerRawValue,
        std::move(stopToken));
}

// Reads its arguments by reference, which holds because it is no coroutine and finishes before
// enhance first suspends. The order of the parts is fixed: a mode with only an instruction and an
// output language yields the instruction, the integrity text and the language line, then the
// context if there is any.
QString AIEnhancementEngine::buildSystemPrompt(const TranscriptionMode& mode,
                                               const AIContext& context,
                                               std::optional<AppContextProfile> automaticProfile) {
    QStringList parts{mode.aiPrompt.trimmed(), integrityInstruction};
    if (mode.outputLanguage) {
        parts.append(outputLanguageInstruction(*mode.outputLanguage));
    }
    if (automaticProfile) {
        parts.append(profileInstruction(*automaticProfile));
    }
    if (const std::optional<QString> hints = nonBlankText(mode.promptHints)) {
        parts.append(QStringLiteral("Additional hints:\n") + *hints);
    }
    if (!mode.examples.isEmpty()) {
        parts.append(examplesBlock(mode.examples));
    }
    parts.append(context.contextPrompt().trimmed());
    // Drops empty parts, such as a blank context, before joining; each would otherwise add a stray
    // separator.
    parts.removeIf([](const QString& part) { return part.isEmpty(); });
    return parts.join(QStringLiteral("\n\n"));
}

QCoro::Task<QString> AIEnhancementEngine::callOpenAICompatible(QString baseURL, QString apiKey,
                                                               QString model, QString systemPrompt,
                                                               QString userMessage,
                                                               QString providerName,
                                                               std::stop_token stopToken) {
    // The client lives in this coroutine's frame, so it outlasts the request awaited on it.
    OpenAICompatibleChatClient client(transport_);
    const QString answer = co_await client.complete(
        std::move(baseURL), std::move(apiKey),
        chatRequest(std::move(model), std::move(systemPrompt), std::move(userMessage)),
        std::move(providerName), std::move(stopToken));
    co_return ThinkingResponseParser::finalAnswer(answer);
}

QCoro::Task<QString> AIEnhancementEngine::callAnthropic(QString apiKey, QString model,
                                                        QString systemPrompt, QString userMessage,
                                                        QString providerName,
                                                        std::stop_token stopToken) {
    AnthropicMessagesClient client(transport_, endpoints_.anthropic);
    const QString answer = co_await client.complete(
        std::move(apiKey),
        chatRequest(std::move(model), std::move(systemPrompt), std::move(userMessage)),
        std::move(providerName), std::move(stopToken));
    co_return ThinkingResponseParser::finalAnswer(answer);
}

} // namespace velmora
