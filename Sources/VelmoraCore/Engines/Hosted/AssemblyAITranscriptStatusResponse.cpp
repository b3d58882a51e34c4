/*
 * Decodes the reply to a job's creation. The id is required because polling cannot start without
 * it, while the status may be missing.
 */
#include "AssemblyAITranscriptStatusResponse.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

AssemblyAITranscriptStatusResponse
AssemblyAITranscriptStatusResponse::fromJson(const QByteArray& body) {
    using namespace JsonMemberReader;
    const QJsonObject reply = requireObject(parseDocument(body), {});
    return {
        .id = requiredString(reply, {}, QStringLiteral("id")),
        .status = optionalString(reply, {}, QStringLiteral("status")),
    };
}

} // namespace velmora
