#pragma once

#include "VelmoraCore/Enhancement/LanguageModels/ChatCompletionRequest.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <qcoro/qcorotask.h>

#include <stop_token>

namespace velmora {

class ProviderHTTPTransport;

// The chat-completions API that every language-model provider but Anthropic
// speaks, the local model server included.
class OpenAICompatibleChatClient {
public:
    explicit OpenAICompatibleChatClient(ProviderHTTPTransport& transport);

    // POSTs the request to baseURL followed by "/chat/completions" (joined as
    // text) with "Content-Type: application/json" and, for a non-empty key,
    // "Authorization: Bearer <key>", and returns the content of the first
    // choice's message as the model wrote it. Fails with
    // AIEnhancementError::apiError "Invalid API URL: <url>" when the text
    // forms no URL, and as ChatReplyReader::fetchJson says; an answer
    // without choices[0].message.content as a string fails with
    // AIEnhancementError::invalidResponse.
    QCoro::Task<QString> complete(QString baseURL, QString apiKey, ChatCompletionRequest request,
                                  QString providerName, std::stop_token stopToken = {});

    // {"model", "messages": [system, user], "max_tokens", "temperature" (when
    // the request has one)}.
    static QByteArray requestBody(const ChatCompletionRequest& request);
    // The content of the reply's first choice's message, as the model wrote
    // it; fails with AIEnhancementError::invalidResponse when the reply has
    // no choices[0].message.content string.
    static QString answerOf(const QJsonValue& reply);

private:
    ProviderHTTPTransport& transport_;
};

} // namespace velmora
