/*
 * Maps a JSON value's type to a phrase, article included, that fits into an error sentence.
 */
#include "JsonValueSupport.h"

namespace velmora::JsonValueSupport {

QString typeName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    // Leaves the switch for the return below. With no default label, compilers can warn when a
    // kind is not handled.
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace velmora::JsonValueSupport
