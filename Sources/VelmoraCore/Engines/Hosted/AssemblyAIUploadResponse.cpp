/*
 * Decodes the upload reply into the one address that the transcript job is then created from.
 */
#include "AssemblyAIUploadResponse.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

AssemblyAIUploadResponse AssemblyAIUploadResponse::fromJson(const QByteArray& body) {
    using namespace JsonMemberReader;
    const QJsonObject reply = requireObject(parseDocument(body), {});
    return {.uploadURL = requiredString(reply, {}, QStringLiteral("upload_url"))};
}

} // namespace velmora
