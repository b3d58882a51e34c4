/*
 * Decodes Deepgram's JSON reply into nested optionals and looks up the first transcript in them.
 * fromJson works from the outside in: optionalList walks an array and hands its elements to
 * decodeChannel, which uses it again with decodeAlternative. The path is passed down with the
 * values, so the reading helpers know where in the reply they are. The lookups tolerate gaps at
 * each level instead of throwing.
 */
#include "DeepgramResponse.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {
namespace {

using namespace JsonMemberReader;

// Each element of the optional array member key, decoded by decode(object, path).
template <typename Element, typename Decode>
std::optional<QList<Element>> optionalList(const QJsonObject& object, const QString& path,
                                           const QString& key, Decode decode) {
    // An absent array stays distinct from an empty one: the first gives nullopt, the second an
    // empty list.
    const std::optional<QJsonArray> array = optionalArray(object, path, key);
    if (!array) {
        return std::nullopt;
    }
    QList<Element> elements;
    elements.reserve(array->size());
    for (qsizetype index = 0; index < array->size(); ++index) {
        const QString elementAt = elementPath(memberPath(path, key), index);
        elements.append(decode(requireObject(array->at(index), elementAt), elementAt));
    }
    return elements;
}

DeepgramResponse::DeepgramAlternative decodeAlternative(const QJsonObject& object,
                                                        const QString& path) {
    return {
        .transcript = optionalString(object, path, QStringLiteral("transcript")),
        .confidence = optionalNumber(object, path, QStringLiteral("confidence")),
    };
}

DeepgramResponse::DeepgramChannel decodeChannel(const QJsonObject& object, const QString& path) {
    return {
        .alternatives = optionalList<DeepgramResponse::DeepgramAlternative>(
            object, path, QStringLiteral("alternatives"), decodeAlternative),
        .detectedLanguage = optionalString(object, path, QStringLiteral("detected_language")),
    };
}

} // namespace

DeepgramResponse DeepgramResponse::fromJson(const QByteArray& body) {
    const QJsonObject reply = requireObject(parseDocument(body), {});
    const QString resultsKey = QStringLiteral("results");
    const QJsonValue results = reply.value(resultsKey);
    // Undefined means the member is missing, null that it is a JSON null; {} and {"results":null}
    // both give a reply without results. Other values must be an object.
    if (results.isUndefined() || results.isNull()) {
        return {};
    }
    const QJsonObject resultsObject = requireObject(results, resultsKey);
    return {DeepgramResults{
        .channels = optionalList<DeepgramChannel>(resultsObject, resultsKey,
                                                  QStringLiteral("channels"), decodeChannel),
    }};
}

std::optional<DeepgramResponse::DeepgramChannel> DeepgramResponse::firstChannel() const {
    // Tested from the outside in, since the later operands dereference the earlier ones and
    // constFirst needs a non-empty list.
    if (!results || !results->channels || results->channels->isEmpty()) {
        return std::nullopt;
    }
    return results->channels->constFirst();
}

QString DeepgramResponse::firstTranscript() const {
    const std::optional<DeepgramChannel> channel = firstChannel();
    if (!channel || !channel->alternatives || channel->alternatives->isEmpty()) {
        return {};
    }
    // A missing transcript and an empty one both come back as an empty string, so callers cannot
    // tell them apart.
    return channel->alternatives->constFirst().transcript.value_or(QString());
}

} // namespace velmora
