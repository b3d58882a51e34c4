/*
 * Turns JSON values into typed ones in two steps: a lookup decides whether the member is there,
 * then a check decides whether its type fits. The required and optional readers share the type
 * checks and differ in what absence does, which is to throw or to give none. The path passed along
 * serves the error text alone; the lookup uses just the key.
 */
#include "JsonMemberReader.h"

#include "JsonReadError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velmora::JsonMemberReader {
namespace {

// The member, or none when missing or null.
std::optional<QJsonValue> presentMember(const QJsonObject& object, const QString& key) {
    // An absent key gives Undefined, which Qt keeps apart from an explicit null; both end as none
    // here. False, 0 and "" are present values.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return value;
}

QJsonValue requiredMember(const QJsonObject& object, const QString& path, const QString& key) {
    const std::optional<QJsonValue> value = presentMember(object, key);
    if (!value) {
        throw JsonReadError::missingValue(memberPath(path, key));
    }
    return *value;
}

QString stringValue(const QJsonValue& value, const QString& path, const QString& key) {
    // toString() gives an empty string for a value of another type, so without this check a number
    // would pass as "".
    if (!value.isString()) {
        throw JsonReadError::wrongType(memberPath(path, key));
    }
    return value.toString();
}

qint64 integerValue(const QJsonValue& value, const QString& path, const QString& key) {
    // A number that is no whole 64-bit value reads back as either default.
    const qint64 integer = value.toInteger(0);
    // 2.5 reads as 0 with the first default and as 1 with the second, so the two differ and it is
    // rejected. 7 reads as 7 both times, and 0 and 1 also pass, as each reads the same under both
    // defaults.
    if (!value.isDouble() || integer != value.toInteger(1)) {
        throw JsonReadError::wrongType(memberPath(path, key));
    }
    return integer;
}

double numberValue(const QJsonValue& value, const QString& path, const QString& key) {
    // isDouble() holds for whole numbers too, so 3 reads as 3.0. Whole numbers beyond 2^53 may be
    // rounded.
    if (!value.isDouble()) {
        throw JsonReadError::wrongType(memberPath(path, key));
    }
    return value.toDouble();
}

QJsonArray arrayValue(const QJsonValue& value, const QString& path, const QString& key) {
    if (!value.isArray()) {
        throw JsonReadError::wrongType(memberPath(path, key));
    }
    return value.toArray();
}

} // namespace

QJsonValue parseDocument(const QByteArray& data) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The parser's own message and offset are dropped, so the error carries no detail of the
        // data.
        throw JsonReadError::notJson();
    }
    if (document.isArray()) {
        return document.array();
    }
    return document.object();
}

QJsonObject requireObject(const QJsonValue& value, const QString& path) {
    if (!value.isObject()) {
        // An empty path stands for the document itself, and the error then reads like the one for
        // data that is not JSON.
        throw JsonReadError::wrongType(path);
    }
    return value.toObject();
}

QString memberPath(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + u'.' + key;
}

QString requiredString(const QJsonObject& object, const QString& path, const QString& key) {
    // The lookup throws before the type check runs, so a null member is reported as missing and
    // not as a wrong type.
    return stringValue(requiredMember(object, path, key), path, key);
}

qint64 requiredInteger(const QJsonObject& object, const QString& path, const QString& key) {
    return integerValue(requiredMember(object, path, key), path, key);
}

double requiredNumber(const QJsonObject& object, const QString& path, const QString& key) {
    return numberValue(requiredMember(object, path, key), path, key);
}

QJsonArray requiredArray(const QJsonObject& object, const QString& path, const QString& key) {
    return arrayValue(requiredMember(object, path, key), path, key);
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& path,
                                      const QString& key) {
    const std::optional<QJsonValue> value = presentMember(object, key);
    if (!value) {
        return std::nullopt;
    }
    return stringValue(*value, path, key);
}

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& path,
                                      const QString& key) {
    // Absence is told by the optional and not by a default number, so a 0 in the reply stays
    // distinct from none.
    const std::optional<QJsonValue> value = presentMember(object, key);
    if (!value) {
        return std::nullopt;
    }
    return integerValue(*value, path, key);
}

std::optional<double> optionalNumber(const QJsonObject& object, const QString& path,
                                     const QString& key) {
    const std::optional<QJsonValue> value = presentMember(object, key);
    if (!value) {
        return std::nullopt;
    }
    return numberValue(*value, path, key);
}

std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& path,
                                        const QString& key) {
    const std::optional<QJsonValue> value = presentMember(object, key);
    if (!value) {
        return std::nullopt;
    }
    // An empty array is a present value: [] gives an optional that holds an empty array.
    return arrayValue(*value, path, key);
}

QString elementPath(const QString& path, qsizetype index) {
    // No dot goes before the bracket: "items" and 2 give "items[2]", which memberPath can extend
    // to "items[2].name".
    return path + u'[' + QString::number(index) + u']';
}

} // namespace velmora::JsonMemberReader
