#pragma once

#include "VelmoraCore/Library/Meetings/MeetingDecodingError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The JSON form of the values a meeting keeps: identifiers as upper-case
// hyphenated UUID strings (read in either case), dates as seconds since
// 2001-01-01 00:00:00 UTC, optional values left out when absent. Reading is
// strict: a required key that is missing, null or of another JSON type throws
// MeetingDecodingError; an optional key reads missing and null as absent and
// throws only for a present value of the wrong type.
namespace velmora::MeetingJsonSupport {

QString uuidString(const QUuid& id);
// Exactly 8-4-4-4-12 hexadecimal digits, either case; nothing else.
std::optional<QUuid> uuidFromString(const QString& text);
QJsonValue dateValue(const QDateTime& date);

QJsonObject requiredObject(const QJsonValue& value, const QString& what);
QJsonObject requiredObject(const QJsonObject& object, const QString& key);
QJsonArray requiredArray(const QJsonObject& object, const QString& key);
QString requiredString(const QJsonObject& object, const QString& key);
double requiredNumber(const QJsonObject& object, const QString& key);
bool requiredBoolean(const QJsonObject& object, const QString& key);
QUuid requiredUuid(const QJsonObject& object, const QString& key);
QDateTime requiredDate(const QJsonObject& object, const QString& key);
QStringList requiredStringList(const QJsonObject& object, const QString& key);
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
std::optional<QUuid> optionalUuid(const QJsonObject& object, const QString& key);
// True when the key is missing or holds null.
bool isMissing(const QJsonObject& object, const QString& key);

// A raw value read through fromRawValue; an unknown one throws.
template <typename Enum, typename Parser>
Enum requiredRawValue(const QJsonObject& object, const QString& key, Parser fromRawValue) {
    const QString rawValue = requiredString(object, key);
    const std::optional<Enum> value = fromRawValue(rawValue);
    if (!value) {
        throw MeetingDecodingError(
            QStringLiteral("\"%1\" holds the unknown value \"%2\"").arg(key, rawValue));
    }
    return *value;
}

// Adds key: value to object only when value is present.
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value);
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QUuid>& value);

// True when some number anywhere in value is not finite; JSON has no form
// for such a number.
bool containsNonFiniteNumber(const QJsonValue& value);

// The compact JSON text of a list of values, each written by its toJson().
template <typename Element>
QJsonArray arrayOf(const QList<Element>& elements) {
    QJsonArray array;
    for (const Element& element : elements) {
        array.append(element.toJson());
    }
    return array;
}

// Each element of array read by Element::fromJson(const QJsonValue&); the
// first element that fails makes the whole read fail.
template <typename Element>
QList<Element> listOf(const QJsonArray& array) {
    QList<Element> elements;
    elements.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        try {
            elements.append(Element::fromJson(array.at(index)));
        } catch (const MeetingDecodingError& error) {
            throw MeetingDecodingError(
                QStringLiteral("element %1: %2").arg(index).arg(error.description()));
        }
    }
    return elements;
}

// The top-level array of a stored list; throws for text that is not JSON or
// whose top level is not an array.
QJsonArray parseArray(const QByteArray& data);
QByteArray compactText(const QJsonArray& array);

} // namespace velmora::MeetingJsonSupport
