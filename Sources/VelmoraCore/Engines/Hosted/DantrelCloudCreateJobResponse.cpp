/*
 * Reads the body strictly as a JSON object and lets reader exceptions reach
 * DantrelCloudEngine::upload, which turns them into invalidResponse.
 */
#include "DantrelCloudCreateJobResponse.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

DantrelCloudCreateJobResponse DantrelCloudCreateJobResponse::fromJson(const QByteArray& body) {
    using namespace JsonMemberReader;
    const QJsonObject reply = requireObject(parseDocument(body), {});
    return {.jobID = requiredString(reply, {}, QStringLiteral("job_id"))};
}

} // namespace velmora
