#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// The JSON error body of the maker's service. Its "error" member is either
// the code as a string (the message then being the top-level "message") or
// an object with its own "code" and "message"; an "error" of any other form
// is ignored and the top-level "message" is read. "limit_minutes" and
// "window_seconds" ride along with some errors.
struct DantrelServerErrorPayload {
    std::optional<QString> code = {};
    std::optional<QString> message = {};
    std::optional<qint64> limitMinutes = {};
    std::optional<qint64> windowSeconds = {};

    // None when the body is not a JSON object, or when "limit_minutes",
    // "window_seconds" or the "message" that is read hold a value of the
    // wrong type (null counts as absent). Callers treat none as a payload
    // with neither code nor message.
    static std::optional<DantrelServerErrorPayload> decode(const QByteArray& body);

    bool operator==(const DantrelServerErrorPayload&) const = default;
};

} // namespace velmora
