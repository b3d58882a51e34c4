#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora::JsonValueSupport {

// The kind of a JSON value as decoding errors word it: "null", "a Boolean",
// "a number", "a string", "an array", "an object", or "nothing" when absent.
QString typeName(const QJsonValue& value);

// A JSON number that is whole and fits 64 bits, also when written with a
// fraction part ("3.0"); none for any other value.
std::optional<qint64> wholeNumber(const QJsonValue& value);

} // namespace velmora::JsonValueSupport
