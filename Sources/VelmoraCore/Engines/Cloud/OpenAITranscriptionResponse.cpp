/*
 * Decodes a transcription reply into its required text and optional language through the
 * JsonMemberReader helpers, whose exceptions pass straight on to the caller.
 */
#include "OpenAITranscriptionResponse.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

OpenAITranscriptionResponse OpenAITranscriptionResponse::fromJson(const QByteArray& body) {
    using namespace JsonMemberReader;
    const QJsonObject reply = requireObject(parseDocument(body), {});
    return {
        .text = requiredString(reply, {}, QStringLiteral("text")),
        .language = optionalString(reply, {}, QStringLiteral("language")),
    };
}

} // namespace velmora
