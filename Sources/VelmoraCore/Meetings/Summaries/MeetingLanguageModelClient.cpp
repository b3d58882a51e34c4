/*
 * Puts one meeting request to the chat client that speaks the provider's protocol, and cuts the
 * model's JSON out of reply text. reply() checks consent first, fills one chat request that both
 * branches share, then checks the full endpoint text before it creates a client and awaits a
 * single completion. extractJSON() is static and works on text alone, so it needs no client.
 */
#include "MeetingLanguageModelClient.h"

#include "VelmoraCore/Enhancement/LanguageModels/AnthropicMessagesClient.h"
#include "VelmoraCore/Enhancement/LanguageModels/ChatCompletionRequest.h"
#include "VelmoraCore/Enhancement/LanguageModels/OpenAICompatibleChatClient.h"
#include "VelmoraCore/Providers/AIProviderRuntimeConfiguration.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"

#include <QStringList>

#include <utility>

namespace velmora {
namespace {

const QString userMessagePrefix = QStringLiteral("Meeting transcript:\n\n");
const QString codeFence = QStringLiteral("```");

void requireURL(const QString& endpoint) {
    if (!ProviderHTTPTransport::urlFromText(endpoint)) {
        throw MeetingLanguageModelClient::InvalidURLError();
    }
}

} // namespace

MeetingLanguageModelClient::MeetingLanguageModelClient(ProviderHTTPTransport& transport,
                                                       std::shared_ptr<UserDefaultsStore> defaults,
                                                       ProviderEndpoints endpoints,
                                                       std::chrono::nanoseconds timeout)
    : transport_(transport)
    , defaults_(std::move(defaults))
    , endpoints_(std::move(endpoints))
    , timeout_(timeout) {}

QCoro::Task<QString> MeetingLanguageModelClient::reply(MeetingLanguageModelRequest request,
                                                       CloudProviderConsent consent) const {
    // This stays ahead of everything else so that a refusal leaves no request built. Being thrown
    // inside a coroutine, the failure reaches the caller when the task is awaited, not at the
    // call.
    consent.requireAcknowledgement(request.provider, CloudProviderConsent::ContentType::aiText,
                                   consentDataCategories, CloudProviderConsent::currentVersion);
    ChatCompletionRequest chat;
    // Only an absent model falls back to the default; an empty text is present and stays. The
    // default is worked out either way, because value_or() evaluates its argument first.
    chat.model = request.model.value_or(defaultModel(request.provider, AppPreferences(defaults_)));
    chat.systemPrompt = request.systemPrompt;
    chat.userMessage = userMessagePrefix + request.transcript;
    chat.maxTokens = 2048;
    chat.timeout = timeout_;

    if (request.provider == AIProvider::anthropic) {
        requireURL(endpoints_.anthropic + QStringLiteral("/v1/messages"));
        chat.temperature = std::nullopt;
        // The client lives in this coroutine's frame, so it outlasts the await below.
        AnthropicMessagesClient client(transport_, endpoints_.anthropic);
        QCoro::Task<QString> completion =
            client.complete(request.apiKey, std::move(chat), anthropicProviderName);
        co_return co_await std::move(completion);
    }
    const QString baseURL =
        AIProviderRuntimeConfiguration::baseURL(request.provider, *defaults_, endpoints_);
    requireURL(baseURL + QStringLiteral("/chat/completions"));
    chat.temperature = request.temperature;
    OpenAICompatibleChatClient client(transport_);
    QCoro::Task<QString> completion =
        client.complete(baseURL, request.apiKey, std::move(chat), compatibleProviderName);
    co_return co_await std::move(completion);
}

QString MeetingLanguageModelClient::extractJSON(const QString& reply) {
    const QString trimmed = reply.trimmed();
    if (!trimmed.startsWith(codeFence)) {
        return trimmed;
    }
    QStringList pieces = trimmed.split(u'\n');
    pieces.removeFirst();
    // A reply of one line is already used up by removeFirst(), and removeLast() must not run on an
    // empty list. The lines "```json", "{}" and "```" give "{}"; the single line "```{}```" gives
    // an empty text.
    if (!pieces.isEmpty()) {
        pieces.removeLast();
    }
    return pieces.join(u'\n').trimmed();
}

} // namespace velmora
