#pragma once

#include "VelmoraCore/Enhancement/LanguageModels/ChatCompletionRequest.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <qcoro/qcorotask.h>

#include <stop_token>

namespace velmora {

class ProviderHTTPTransport;

// Anthropic's messages API.
class AnthropicMessagesClient {
public:
    static inline const QString apiVersion = QStringLiteral("2023-06-01");

    // host: the API's scheme and host (ProviderEndpoints::anthropic).
    AnthropicMessagesClient(ProviderHTTPTransport& transport, QString host);

    // POSTs the request to the host's "/v1/messages" with "Content-Type:
    // application/json", "x-api-key: <key>" (also when empty) and
    // "anthropic-version", and returns the text of the first content block.
    // Fails with AIEnhancementError::apiError "Invalid Anthropic API URL"
    // when the endpoint forms no URL, and as ChatReplyReader::fetchJson
    // says; an answer without content[0].text as a string fails with
    // AIEnhancementError::invalidResponse.
    QCoro::Task<QString> complete(QString apiKey, ChatCompletionRequest request,
                                  QString providerName, std::stop_token stopToken = {});

    // {"model", "max_tokens", "system", "messages": [user], "temperature" (when
    // the request has one)}.
    static QByteArray requestBody(const ChatCompletionRequest& request);
    // The text of the reply's first content block; fails with
    // AIEnhancementError::invalidResponse when the reply has no
    // content[0].text string.
    static QString answerOf(const QJsonValue& reply);

private:
    ProviderHTTPTransport& transport_;
    QString host_;
};

} // namespace velmora
