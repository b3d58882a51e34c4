/*
 * Turns the JSON error body of a failed request into a code, a message and two optional limits.
 * decode reads the limits first, then picks one of the forms of "error", and nestedError handles
 * the object form. JsonReadError never leaves this code: each of the two functions catches it and
 * returns none.
 */
#include "DantrelServerErrorPayload.h"

#include "VelmoraCore/Support/JsonMemberReader.h"
#include "VelmoraCore/Support/JsonReadError.h"

namespace velmora {
namespace {

const QString messageKey = QStringLiteral("message");

// The object form of "error"; none when it has members of the wrong type.
std::optional<DantrelServerErrorPayload> nestedError(const QJsonObject& error) {
    using namespace JsonMemberReader;
    // Caught here rather than in decode, so that a malformed "error" object costs only its own
    // code and message. The limits already read survive, and decode goes on to the top-level
    // message.
    try {
        DantrelServerErrorPayload payload;
        payload.code = optionalString(error, {}, QStringLiteral("code"));
        payload.message = optionalString(error, {}, messageKey);
        return payload;
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<DantrelServerErrorPayload> DantrelServerErrorPayload::decode(const QByteArray& body) {
    using namespace JsonMemberReader;
    try {
        const QJsonObject object = requireObject(parseDocument(body), {});
        const std::optional<qint64> limitMinutes =
            optionalInteger(object, {}, QStringLiteral("limit_minutes"));
        const std::optional<qint64> windowSeconds =
            optionalInteger(object, {}, QStringLiteral("window_seconds"));
        const QJsonValue error = object.value(QStringLiteral("error"));
        std::optional<DantrelServerErrorPayload> payload;
        if (error.isString()) {
            payload = DantrelServerErrorPayload{.code = error.toString(),
                                                .message = optionalString(object, {}, messageKey)};
        } else if (error.isObject()) {
            payload = nestedError(error.toObject());
        }
        // Reached when "error" is absent, of another type, or an object that nestedError gave up
        // on. An object that merely lacks both members still counts as a payload, so it does not
        // fall back to the top-level message.
        if (!payload) {
            payload = DantrelServerErrorPayload{.code = std::nullopt,
                                                .message = optionalString(object, {}, messageKey)};
        }
        payload->limitMinutes = limitMinutes;
        payload->windowSeconds = windowSeconds;
        return payload;
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

} // namespace velmora
