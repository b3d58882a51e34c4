/*
 * Reads typed fields out of a JSON object and reports each problem as an AudioSourceDecodingError
 * whose message names the key. Required readers go through requiredValue(), which settles absence
 * and null before the type is looked at; optional readers go through presentValue(), which turns
 * both into no value. Integers of either sort end in integerValue(), so they follow the same
 * whole-number rule.
 */
#include "AudioJsonSupport.h"

#include "VelmoraCore/Contracts/Audio/AudioSourceDecodingError.h"
#include "VelmoraCore/Support/JsonValueSupport.h"

#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <limits>

namespace velmora::AudioJsonSupport {
namespace {

using Kind = AudioSourceDecodingError::Kind;

// Never returns, so callers can convert the value right after their type check. The single arg()
// call replaces all three markers at once, which keeps a "%1" inside a key from being replaced in
// turn.
[[noreturn]] void throwTypeMismatch(const QString& key, const QString& expected,
                                    const QJsonValue& found) {
    throw AudioSourceDecodingError(Kind::typeMismatch,
                                   QStringLiteral("Expected %1 under \"%2\" but found %3 instead.")
                                       .arg(expected, key, JsonValueSupport::typeName(found)));
}

// The value under a required key, which must be there and not null.
QJsonValue requiredValue(const QJsonObject& object, const QString& key, const QString& expected) {
    const auto found = object.constFind(key);
    if (found == object.constEnd()) {
        throw AudioSourceDecodingError(
            Kind::keyNotFound, QStringLiteral("No value associated with key \"%1\".").arg(key));
    }
    // Without this check null would fail the callers' type tests and be reported as typeMismatch
    // instead of valueNotFound.
    if (found->isNull()) {
        throw AudioSourceDecodingError(
            Kind::valueNotFound,
            QStringLiteral("Expected %1 under \"%2\" but found null instead.").arg(expected, key));
    }
    return *found;
}

// The value under an optional key; none when the key is absent or null.
std::optional<QJsonValue> presentValue(const QJsonObject& object, const QString& key) {
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found->isNull()) {
        return std::nullopt;
    }
    return *found;
}

// Tells a wrong type from an unusable number: the string "5" is a typeMismatch, while 1.5 is a
// number and ends as dataCorrupted.
qint64 integerValue(const QJsonValue& value, const QString& key) {
    if (!value.isDouble()) {
        throwTypeMismatch(key, QStringLiteral("an integer"), value);
    }
    const std::optional<qint64> number = JsonValueSupport::wholeNumber(value);
    if (!number) {
        throw AudioSourceDecodingError(
            Kind::dataCorrupted,
            QStringLiteral("The number under \"%1\" is not a whole number that fits.").arg(key));
    }
    return *number;
}

} // namespace

QJsonObject requiredObject(const QJsonObject& object, const QString& key) {
    // One wording serves both the null error and the type error, so an array here reads "Expected
    // an object ... but found an array instead."
    const QString expected = QStringLiteral("an object");
    const QJsonValue value = requiredValue(object, key, expected);
    if (!value.isObject()) {
        throwTypeMismatch(key, expected, value);
    }
    return value.toObject();
}

bool requiredBoolean(const QJsonObject& object, const QString& key) {
    const QString expected = QStringLiteral("a Boolean");
    const QJsonValue value = requiredValue(object, key, expected);
    // Nothing is converted: 1 and "true" both throw, whereas toBool() alone would quietly turn
    // them into false.
    if (!value.isBool()) {
        throwTypeMismatch(key, expected, value);
    }
    return value.toBool();
}

QString requiredString(const QJsonObject& object, const QString& key) {
    const QString expected = QStringLiteral("a string");
    const QJsonValue value = requiredValue(object, key, expected);
    // An empty string passes; only the type is checked.
    if (!value.isString()) {
        throwTypeMismatch(key, expected, value);
    }
    return value.toString();
}

double requiredNumber(const QJsonObject& object, const QString& key) {
    const QString expected = QStringLiteral("a number");
    const QJsonValue value = requiredValue(object, key, expected);
    if (!value.isDouble()) {
        throwTypeMismatch(key, expected, value);
    }
    return value.toDouble();
}

qint64 requiredInteger(const QJsonObject& object, const QString& key) {
    return integerValue(requiredValue(object, key, QStringLiteral("an integer")), key);
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    const std::optional<QJsonValue> value = presentValue(object, key);
    if (!value) {
        return std::nullopt;
    }
    // A present value of another type throws rather than reading as none, so a damaged field is
    // not mistaken for one left out.
    if (!value->isString()) {
        throwTypeMismatch(key, QStringLiteral("a string"), *value);
    }
    return value->toString();
}

std::optional<quint32> optionalUnsigned32(const QJsonObject& object, const QString& key) {
    const std::optional<QJsonValue> value = presentValue(object, key);
    if (!value) {
        return std::nullopt;
    }
    const qint64 number = integerValue(*value, key);
    // The range is tested in 64 bits before narrowing: the cast alone would turn 4294967296 into 0
    // and -1 into 4294967295.
    if (number < 0 || number > std::numeric_limits<quint32>::max()) {
        throw AudioSourceDecodingError(
            Kind::dataCorrupted,
            QStringLiteral("The number under \"%1\" does not fit in 32 unsigned bits.").arg(key));
    }
    return static_cast<quint32>(number);
}

} // namespace velmora::AudioJsonSupport
