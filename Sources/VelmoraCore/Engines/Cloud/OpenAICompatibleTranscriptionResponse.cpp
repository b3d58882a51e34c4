/*
 * Decodes a transcription reply with optional language, duration and timed segments. The
 * JsonMemberReader helpers do the type checks and throw, so a response is returned only when the
 * whole body fits.
 */
#include "OpenAICompatibleTranscriptionResponse.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

OpenAICompatibleTranscriptionResponse
OpenAICompatibleTranscriptionResponse::fromJson(const QByteArray& body) {
    using namespace JsonMemberReader;
    const QJsonObject reply = requireObject(parseDocument(body), {});
    OpenAICompatibleTranscriptionResponse response{
        .text = requiredString(reply, {}, QStringLiteral("text")),
        .language = optionalString(reply, {}, QStringLiteral("language")),
        .duration = optionalNumber(reply, {}, QStringLiteral("duration")),
        .segments = std::nullopt,
    };
    const QString segmentsKey = QStringLiteral("segments");
    // A missing array leaves segments as none, while an empty one skips the loop and stores an
    // empty list.
    if (const std::optional<QJsonArray> segments = optionalArray(reply, {}, segmentsKey)) {
        QList<Segment> decoded;
        decoded.reserve(segments->size());
        for (qsizetype index = 0; index < segments->size(); ++index) {
            // Each reader gets the path of the element it reads, built from the key and the
            // zero-based index; the reply itself has the empty path.
            const QString path = elementPath(segmentsKey, index);
            const QJsonObject segment = requireObject(segments->at(index), path);
            decoded.append({
                .start = requiredNumber(segment, path, QStringLiteral("start")),
                .end = requiredNumber(segment, path, QStringLiteral("end")),
                .text = requiredString(segment, path, QStringLiteral("text")),
            });
        }
        response.segments = std::move(decoded);
    }
    return response;
}

} // namespace velmora
