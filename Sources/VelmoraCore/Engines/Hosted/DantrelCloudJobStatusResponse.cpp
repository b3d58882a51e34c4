/*
 * Parses the body of a job status reply into a struct: the document must be a JSON object, from
 * which the members are then read by name, with only the status required and the rest left empty
 * when absent.
 */
#include "DantrelCloudJobStatusResponse.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

DantrelCloudJobStatusResponse DantrelCloudJobStatusResponse::fromJson(const QByteArray& body) {
    using namespace JsonMemberReader;
    const QJsonObject reply = requireObject(parseDocument(body), {});
    return {
        .status = requiredString(reply, {}, QStringLiteral("status")),
        .transcript = optionalString(reply, {}, QStringLiteral("transcript")),
        .minutes = optionalNumber(reply, {}, QStringLiteral("minutes")),
        .language = optionalString(reply, {}, QStringLiteral("language")),
        .error = optionalString(reply, {}, QStringLiteral("error")),
    };
}

} // namespace velmora
