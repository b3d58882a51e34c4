/*
 * Classifies a QJsonValue for error wording and extracts exact 64-bit integers from it.
 */
#include "JsonValueSupport.h"

#include <QVariant>

#include <cmath>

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
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// An integer Qt already holds as 64 bits is returned untouched; a double must pass a range and a
// fraction test: 3.0 gives 3, while 3.5 truncates to 3, differs and gives none.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong) {
        return number.toLongLong();
    }
    const double real = number.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The range test comes before the cast, because casting a double outside the qint64 range is
    // undefined. The upper bound is exclusive since 2^63 itself does not fit, and the negated form
    // also rejects NaN.
    if (!(real >= -limit && real < limit) || std::trunc(real) != real) {
        return std::nullopt;
    }
    return static_cast<qint64>(real);
}

} // namespace velmora::JsonValueSupport
