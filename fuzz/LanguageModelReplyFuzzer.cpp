// A language model's reply, as a chat endpoint (a cloud provider, a custom
// base URL, a local model server) sends it: read as JSON, the answer taken
// the way the chat-completions and the Anthropic clients take it, and the
// reasoning blocks cut from the answer and from the reply's raw text.
#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Enhancement/LanguageModels/AnthropicMessagesClient.h"
#include "VelmoraCore/Enhancement/LanguageModels/OpenAICompatibleChatClient.h"
#include "VelmoraCore/Enhancement/LanguageModels/ThinkingResponseParser.h"
#include "VelmoraCore/Support/JsonMemberReader.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <cstddef>
#include <cstdint>
#include <functional>

using namespace velmora;

namespace {

void readAnswer(const QJsonValue& reply,
                const std::function<QString(const QJsonValue&)>& answerOf) {
    try {
        ThinkingResponseParser::finalAnswer(answerOf(reply));
    } catch (const AIEnhancementError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ThinkingResponseParser::finalAnswer(QString::fromUtf8(body));
    try {
        const QJsonValue reply = JsonMemberReader::parseDocument(body);
        readAnswer(reply, &OpenAICompatibleChatClient::answerOf);
        readAnswer(reply, &AnthropicMessagesClient::answerOf);
    } catch (const JsonReadError&) {
    }
    return 0;
}
