#pragma once

#include "VelmoraCore/Providers/AIProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <string>

namespace velmora::test {

// The path a language-model provider's API answers on at a loopback
// server: Anthropic's messages, every other provider's chat completions.
inline std::string languageModelPath(AIProvider provider) {
    return provider == AIProvider::anthropic ? "/v1/messages" : "/v1/chat/completions";
}

// The provider's success answer carrying content as the model's reply.
inline std::string languageModelAnswer(AIProvider provider, const QString& content) {
    const QJsonObject body =
        provider == AIProvider::anthropic
            ? QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", content}}}}}
            : QJsonObject{
                  {"choices",
                   QJsonArray{QJsonObject{
                       {"message", QJsonObject{{"role", "assistant"}, {"content", content}}}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace velmora::test
