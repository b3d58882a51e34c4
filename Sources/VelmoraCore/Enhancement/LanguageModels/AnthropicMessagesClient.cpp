/*
 * Turns a chat request into one HTTP exchange with the messages API and the reply into plain text.
 * The URL is checked before anything is sent; then the JSON body and headers are built, the shared
 * reader does the exchange, and the answer is picked out of the parsed reply. Building the body
 * and reading the answer are static and need no transport.
 */
#include "AnthropicMessagesClient.h"

#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Enhancement/LanguageModels/ChatReplyReader.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <utility>

namespace velmora {

AnthropicMessagesClient::AnthropicMessagesClient(ProviderHTTPTransport& transport, QString host)
    : transport_(transport), host_(std::move(host)) {}

QByteArray AnthropicMessagesClient::requestBody(const ChatCompletionRequest& request) {
    const QJsonArray messages{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                    {QStringLiteral("content"), request.userMessage}},
    };
    // The system prompt is a member of its own here, not an entry in the messages, which hold just
    // the user's turn.
    QJsonObject body{
        {QStringLiteral("model"), request.model},
        {QStringLiteral("max_tokens"), request.maxTokens},
        {QStringLiteral("system"), request.systemPrompt},
        {QStringLiteral("messages"), messages},
    };
    // Tests whether a temperature is present, not its value, so 0.0 is still sent.
    if (request.temperature) {
        body.insert(QStringLiteral("temperature"), *request.temperature);
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The arguments are taken by value because the coroutine can outlast the caller's own. The client
// itself is not copied: it and its transport must live until the task ends.
QCoro::Task<QString> AnthropicMessagesClient::complete(QString apiKey,
                                                       ChatCompletionRequest request,
                                                       QString providerName,
                                                       std::stop_token stopToken) {
    // Host and path are joined as plain text, so a host ending in a slash would give a double
    // slash.
    const std::optional<QUrl> url =
        ProviderHTTPTransport::urlFromText(host_ + QStringLiteral("/v1/messages"));
    if (!url) {
        throw AIEnhancementError::apiError(QStringLiteral("Invalid Anthropic API URL"));
    }
    ProviderHTTPRequest httpRequest{
        .method = QByteArrayLiteral("POST"),
        .url = *url,
        .headers =
            {
                {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                {QByteArrayLiteral("x-api-key"), apiKey.toUtf8()},
                {QByteArrayLiteral("anthropic-version"), apiVersion.toUtf8()},
            },
        .body = requestBody(request),
        .timeout = request.timeout,
    };
    const QJsonValue reply = co_await ChatReplyReader::fetchJson(
        transport_, std::move(httpRequest), std::move(providerName), std::move(stopToken));
    co_return answerOf(reply);
}

QString AnthropicMessagesClient::answerOf(const QJsonValue& reply) {
    using namespace ChatReplyReader;
    // A missing "content" reads as an undefined value, which is no array, so absent and mistyped
    // members fail alike. Blocks after the first are ignored.
    const QJsonObject block =
        requireObject(requireFirst(requireArray(requireObject(reply).value(u"content"))));
    return requireString(block.value(u"text"));
}

} // namespace velmora
