#pragma once

#include <QJsonValue>
#include <QString>

namespace velmora::JsonValueSupport {

// The kind of a JSON value as decoding errors word it: "null", "a Boolean",
// "a number", "a string", "an array", "an object", or "nothing" when absent.
QString typeName(const QJsonValue& value);

} // namespace velmora::JsonValueSupport
