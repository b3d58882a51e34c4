/*
 * Sends a chat request to whichever base URL the caller names and returns the first choice's text.
 * The base URL and key come with each call, so one client can serve several providers. The URL is
 * checked before anything is sent, the key header is added only when there is a key, and the
 * shared reader does the exchange before the answer is taken from its JSON.
 */
#include "OpenAICompatibleChatClient.h"

#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Enhancement/LanguageModels/ChatReplyReader.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <utility>

namespace velmora {

OpenAICompatibleChatClient::OpenAICompatibleChatClient(ProviderHTTPTransport& transport)
    : transport_(transport) {}

QByteArray OpenAICompatibleChatClient::requestBody(const ChatCompletionRequest& request) {
    // Here the system prompt travels as the first message, ahead of the user's turn.
    const QJsonArray messages{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                    {QStringLiteral("content"), request.systemPrompt}},
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                    {QStringLiteral("content"), request.userMessage}},
    };
    QJsonObject body{
        {QStringLiteral("model"), request.model},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("max_tokens"), request.maxTokens},
    };
    // An engaged 0.0 is sent; only an empty optional leaves the member out.
    if (request.temperature) {
        body.insert(QStringLiteral("temperature"), *request.temperature);
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QCoro::Task<QString> OpenAICompatibleChatClient::complete(QString baseURL, QString apiKey,
                                                          ChatCompletionRequest request,
                                                          QString providerName,
                                                          std::stop_token stopToken) {
    // Joined without any slash handling: a base ending in "/v1" gives "/v1/chat/completions", one
    // ending in "/v1/" gives a double slash.
    const QString endpoint = baseURL + QStringLiteral("/chat/completions");
    const std::optional<QUrl> url = ProviderHTTPTransport::urlFromText(endpoint);
    if (!url) {
        throw AIEnhancementError::apiError(QStringLiteral("Invalid API URL: ") + endpoint);
    }
    ProviderHTTPRequest httpRequest{
        .method = QByteArrayLiteral("POST"),
        .url = *url,
        .headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}},
        .body = requestBody(request),
        .timeout = request.timeout,
    };
    // Without a key the header is left out altogether, rather than sent as "Bearer " with nothing
    // after it.
    if (!apiKey.isEmpty()) {
        httpRequest.headers.append(
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + apiKey.toUtf8()});
    }
    // The request, name and token are moved because nothing below needs them; the timeout was
    // already copied into the HTTP request.
    const QJsonValue reply = co_await ChatReplyReader::fetchJson(
        transport_, std::move(httpRequest), std::move(providerName), std::move(stopToken));
    co_return answerOf(reply);
}

QString OpenAICompatibleChatClient::answerOf(const QJsonValue& reply) {
    using namespace ChatReplyReader;
    // An empty "choices" array fails in requireFirst, and choices after the first are ignored.
    const QJsonObject choice =
        requireObject(requireFirst(requireArray(requireObject(reply).value(u"choices"))));
    // A message whose content is null fails as an invalid response; an empty string is returned as
    // it is.
    return requireString(requireObject(choice.value(u"message")).value(u"content"));
}

} // namespace velmora
