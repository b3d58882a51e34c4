/*
 * Decodes a poll reply in which only the status is required. Text, error and language code are
 * optional, so a reply for an unfinished job without them still decodes and the polling can go on.
 */
#include "AssemblyAITranscriptResponse.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

AssemblyAITranscriptResponse AssemblyAITranscriptResponse::fromJson(const QByteArray& body) {
    using namespace JsonMemberReader;
    const QJsonObject reply = requireObject(parseDocument(body), {});
    return {
        .id = optionalString(reply, {}, QStringLiteral("id")),
        .status = requiredString(reply, {}, QStringLiteral("status")),
        .text = optionalString(reply, {}, QStringLiteral("text")),
        .error = optionalString(reply, {}, QStringLiteral("error")),
        .languageCode = optionalString(reply, {}, QStringLiteral("language_code")),
    };
}

} // namespace velmora
