/*
 * Turns the helper script's JSON into a typed payload in one pass, checking the root object first
 * and then each segment in array order. Each member is read together with the path of the object
 * that holds it.
 */
#include "FasterWhisperResponsePayload.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora {

FasterWhisperResponsePayload FasterWhisperResponsePayload::decode(const QByteArray& data) {
    using namespace JsonMemberReader;
    const QString root;
    const QJsonObject object = requireObject(parseDocument(data), root);
    FasterWhisperResponsePayload payload;
    payload.text = requiredString(object, root, QStringLiteral("text"));
    payload.language = optionalString(object, root, QStringLiteral("language"));
    payload.duration = requiredNumber(object, root, QStringLiteral("duration"));
    const QString segmentsPath = memberPath(root, QStringLiteral("segments"));
    const QJsonArray segments = requiredArray(object, root, QStringLiteral("segments"));
    payload.segments.reserve(segments.size());
    for (qsizetype index = 0; index < segments.size(); ++index) {
        const QString path = elementPath(segmentsPath, index);
        // One malformed segment fails the whole decode, so a caller gets no partial transcript. An
        // empty array skips the loop and is valid, as the text and duration are read separately.
        const QJsonObject segment = requireObject(segments[index], path);
        payload.segments.append(SegmentPayload{
            .start = requiredNumber(segment, path, QStringLiteral("start")),
            .end = requiredNumber(segment, path, QStringLiteral("end")),
            .text = requiredString(segment, path, QStringLiteral("text")),
        });
    }
    return payload;
}

} // namespace velmora
