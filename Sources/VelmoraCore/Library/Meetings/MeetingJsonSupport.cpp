/*
 * Reads and writes the JSON pieces that meeting data is made of. The required readers fetch a key,
 * check its JSON type and throw a MeetingDecodingError that names the key; the optional ones first
 * test for absence and then hand over to a required reader. Ids and dates build on the string and
 * number readers and have writers to match. For whole lists, parseArray turns bytes into an array
 * and compactText does the reverse, with containsNonFiniteNumber as the check to make before
 * writing.
 */
#include "MeetingJsonSupport.h"

#include "VelmoraCore/Support/JsonValueSupport.h"
#include "VelmoraCore/Support/ReferenceDateSupport.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora::MeetingJsonSupport {

namespace {

QJsonValue required(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Only an absent key is caught here. An explicit null passes, and the typed readers then
    // reject it as a value of the wrong type.
    if (value.isUndefined()) {
        throw MeetingDecodingError(QStringLiteral("the key \"%1\" is missing").arg(key));
    }
    return value;
}

[[noreturn]] void throwTypeMismatch(const QString& key, const QString& expected,
                                    const QJsonValue& found) {
    throw MeetingDecodingError(QStringLiteral("\"%1\" should hold %2 but holds %3")
                                   .arg(key, expected, JsonValueSupport::typeName(found)));
}

bool isHexDigit(QChar character) {
    return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f') ||
           (character >= u'A' && character <= u'F');
}

} // namespace

QString uuidString(const QUuid& id) {
    // QUuid gives lower-case digits, so they are raised to keep one spelling in stored data.
    // Reading accepts both cases.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromString(const QString& text) {
    // The 8-4-4-4-12 layout: the first hyphen follows 8 digits, the next is at 8 + 1 + 4 = 13,
    // then 18 and 23. 32 digits and 4 hyphens make the 36 characters checked below.
    static constexpr std::array<int, 4> hyphenPositions{8, 13, 18, 23};
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (qsizetype index = 0; index < text.size(); ++index) {
        const bool isHyphenPosition = std::find(hyphenPositions.begin(), hyphenPositions.end(),
                                                index) != hyphenPositions.end();
        // The form is checked by hand because QUuid::fromString also takes text in braces and
        // answers malformed text with a null id instead of an error.
        if (isHyphenPosition ? text.at(index) != u'-' : !isHexDigit(text.at(index))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

QJsonValue dateValue(const QDateTime& date) {
    // A date is stored as a plain JSON number, which is why requiredDate reads it through
    // requiredNumber and reports a date string as a type mismatch.
    return ReferenceDateSupport::secondsSinceReferenceDate(date);
}

QJsonObject requiredObject(const QJsonValue& value, const QString& what) {
    if (!value.isObject()) {
        throwTypeMismatch(what, QStringLiteral("an object"), value);
    }
    return value.toObject();
}

QJsonObject requiredObject(const QJsonObject& object, const QString& key) {
    // The key doubles as the name of the value in the error message.
    return requiredObject(required(object, key), key);
}

QJsonArray requiredArray(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isArray()) {
        throwTypeMismatch(key, QStringLiteral("an array"), value);
    }
    return value.toArray();
}

QString requiredString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isString()) {
        throwTypeMismatch(key, QStringLiteral("a string"), value);
    }
    return value.toString();
}

double requiredNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    // JSON has one number type, so 3 and 3.5 both pass, but the string "3" does not.
    if (!value.isDouble()) {
        throwTypeMismatch(key, QStringLiteral("a number"), value);
    }
    return value.toDouble();
}

bool requiredBoolean(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isBool()) {
        throwTypeMismatch(key, QStringLiteral("a Boolean"), value);
    }
    return value.toBool();
}

QUuid requiredUuid(const QJsonObject& object, const QString& key) {
    const QString text = requiredString(object, key);
    const std::optional<QUuid> id = uuidFromString(text);
    if (!id) {
        throw MeetingDecodingError(QStringLiteral("\"%1\" is not a UUID").arg(key));
    }
    return *id;
}

QDateTime requiredDate(const QJsonObject& object, const QString& key) {
    return ReferenceDateSupport::dateFromSecondsSinceReferenceDate(requiredNumber(object, key));
}

QStringList requiredStringList(const QJsonObject& object, const QString& key) {
    QStringList strings;
    for (const QJsonValue& element : requiredArray(object, key)) {
        if (!element.isString()) {
            // Reports the type of the offending element, not of the array. For ["a", 1] the second
            // element throws, and the "a" already collected is dropped.
            throwTypeMismatch(key, QStringLiteral("an array of strings"), element);
        }
        strings.append(element.toString());
    }
    return strings;
}

bool isMissing(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Counts an explicit null as absent, so optional values read the same whether the key was left
    // out or set to null.
    return value.isUndefined() || value.isNull();
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    if (isMissing(object, key)) {
        return std::nullopt;
    }
    // A value that is present must still be right: a number under an optional string key throws
    // and is not treated as absent.
    return requiredString(object, key);
}

std::optional<QUuid> optionalUuid(const QJsonObject& object, const QString& key) {
    if (isMissing(object, key)) {
        return std::nullopt;
    }
    return requiredUuid(object, key);
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    // An absent value leaves the object as it is: no null is written, and a value already under
    // the key is not removed.
    if (value) {
        object.insert(key, *value);
    }
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QUuid>& value) {
    if (value) {
        object.insert(key, uuidString(*value));
    }
}

bool containsNonFiniteNumber(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double:
        return !std::isfinite(value.toDouble());
    case QJsonValue::Array: {
        // Kept in a local because each toArray call returns a new array, and begin and end must
        // belong to the same one.
        const QJsonArray array = value.toArray();
        // Recurses to any depth and stops at the first hit: [1, {"a": [NaN]}] is found through the
        // object and its inner array. An empty array or object gives false.
        return std::any_of(array.begin(), array.end(), [](const QJsonValue& element) {
            return containsNonFiniteNumber(element);
        });
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        return std::any_of(object.begin(), object.end(), [](const QJsonValue& member) {
            return containsNonFiniteNumber(member);
        });
    }
    default:
        return false;
    }
}

QJsonArray parseArray(const QByteArray& data) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // Checked before the array test because a failed parse also yields a document that is not an
    // array, and the parser's own message says more.
    if (parseError.error != QJsonParseError::NoError) {
        throw MeetingDecodingError(
            QStringLiteral("the data is not valid JSON (%1)").arg(parseError.errorString()));
    }
    // Valid JSON with an object at the top, such as {}, is refused here.
    if (!document.isArray()) {
        throw MeetingDecodingError(QStringLiteral("the data is not a JSON array"));
    }
    return document.array();
}

QByteArray compactText(const QJsonArray& array) {
    // Compact form has no spaces or line breaks, so an empty array becomes the two bytes "[]".
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace velmora::MeetingJsonSupport
