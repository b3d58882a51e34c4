/*
 * Values cross this code in three recursive walks: normalizedValue brings a QVariant into
 * canonical form, encode turns a canonical value into tagged JSON, and decodeValue turns tagged
 * JSON back. The two walks that return an optional are all or nothing, so one bad element deep
 * inside refuses the whole outer value. They also carry a count of enclosing containers, which
 * stops the recursion at the nesting limit. The encoder checks neither kind nor depth, so it has
 * to be given a value that normalized() or decode() has produced.
 */
#include "UserDefaultsValueCodec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>

namespace velmora {
namespace {

// These tags are the file format itself. The encoder and the decoder share them, and decodePayload
// refuses a tag it does not know, so renaming one makes entries already written under the old name
// unreadable.
const QString boolTag = QStringLiteral("bool");
const QString integerTag = QStringLiteral("integer");
const QString doubleTag = QStringLiteral("double");
const QString stringTag = QStringLiteral("string");
const QString dataTag = QStringLiteral("data");
const QString dateTag = QStringLiteral("date");
const QString arrayTag = QStringLiteral("array");
const QString dictionaryTag = QStringLiteral("dictionary");

// Used both in the file and in the plain text that shortestText returns, so a change here alters
// both.
const QString notANumberText = QStringLiteral("nan");
const QString infinityText = QStringLiteral("inf");
const QString negativeInfinityText = QStringLiteral("-inf");

QJsonObject tagged(const QString& tag, const QJsonValue& payload) {
    return QJsonObject{{tag, payload}};
}

QJsonValue encodeDouble(double value) {
    if (std::isnan(value)) {
        return notANumberText;
    }
    if (std::isinf(value)) {
        return value > 0 ? infinityText : negativeInfinityText;
    }
    return value;
}

// Every JSON number is accepted, whole ones included, so {"double": 3} reads as 3.0. A payload
// that is neither a number nor one of the three texts, such as true, falls through to none.
std::optional<double> decodeDouble(const QJsonValue& payload) {
    if (payload.isDouble()) {
        return payload.toDouble();
    }
    const QString text = payload.toString();
    if (text == notANumberText) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == infinityText) {
        return std::numeric_limits<double>::infinity();
    }
    if (text == negativeInfinityText) {
        return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

// JSON numbers written from a qint64 read back as qint64; anything with a
// fraction or out of range is not an integer.
std::optional<qint64> decodeInteger(const QJsonValue& payload) {
    if (!payload.isDouble()) {
        return std::nullopt;
    }
    const QVariant number = payload.toVariant();
    if (number.typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    return number.toLongLong();
}

// Declared ahead because the decoders call each other in a circle: decodeValue, decodePayload,
// then decodeArray or decodeDictionary, and back to decodeValue for each element.
std::optional<QVariant> decodeValue(const QJsonValue& encoded, int enclosing);

// Whether a container inside `enclosing` others stays within the nesting the
// store keeps.
bool nestsWithinLimit(int enclosing) {
    // The outermost container has 0 around it, so the 256th level sees 255 and passes while the
    // 257th sees 256 and is refused. Only containers ask, so a plain value may still sit inside
    // the 256th.
    return enclosing < UserDefaultsValueCodec::maximumNesting;
}

std::optional<QVariant> decodeArray(const QJsonValue& payload, int enclosing) {
    if (!payload.isArray() || !nestsWithinLimit(enclosing)) {
        return std::nullopt;
    }
    QVariantList items;
    for (const QJsonValue& element : payload.toArray()) {
        std::optional<QVariant> item = decodeValue(element, enclosing + 1);
        if (!item) {
            // Giving up on the whole array, rather than skipping the element, keeps the later
            // elements from moving to other positions.
            return std::nullopt;
        }
        items.append(std::move(*item));
    }
    return items;
}

std::optional<QVariant> decodeDictionary(const QJsonValue& payload, int enclosing) {
    if (!payload.isObject() || !nestsWithinLimit(enclosing)) {
        return std::nullopt;
    }
    // Held in a local so that begin() and end() belong to the same object; each call of toObject()
    // returns a separate one.
    const QJsonObject object = payload.toObject();
    QVariantMap entries;
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<QVariant> entry = decodeValue(it.value(), enclosing + 1);
        if (!entry) {
            return std::nullopt;
        }
        entries.insert(it.key(), std::move(*entry));
    }
    return entries;
}

// Each branch tests the payload's JSON kind itself, because Qt's conversions answer a mismatch
// with a default instead of an error: toBool() on the text "yes" is simply false, whereas {"bool":
// "yes"} gives none here.
std::optional<QVariant> decodePayload(const QString& tag, const QJsonValue& payload,
                                      int enclosing) {
    if (tag == boolTag) {
        return payload.isBool() ? std::optional<QVariant>(payload.toBool()) : std::nullopt;
    }
    if (tag == integerTag) {
        const std::optional<qint64> integer = decodeInteger(payload);
        return integer ? std::optional<QVariant>(*integer) : std::nullopt;
    }
    if (tag == doubleTag) {
        const std::optional<double> number = decodeDouble(payload);
        return number ? std::optional<QVariant>(*number) : std::nullopt;
    }
    if (tag == stringTag) {
        return payload.isString() ? std::optional<QVariant>(payload.toString()) : std::nullopt;
    }
    if (tag == dataTag) {
        if (!payload.isString()) {
            return std::nullopt;
        }
        // Without the abort option Qt skips illegal characters and returns whatever bytes remain,
        // so a damaged text would pass as different data.
        auto decoded = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional<QVariant>(*decoded) : std::nullopt;
    }
    if (tag == dateTag) {
        // Text that does not parse becomes an invalid QDateTime, which storableDate turns into
        // none. An offset is accepted and converted: 2024-05-01T11:30:00+02:00 is kept as 09:30
        // UTC.
        const std::optional<QDateTime> date = UserDefaultsValueCodec::storableDate(
            QDateTime::fromString(payload.toString(), Qt::ISODateWithMs));
        return date ? std::optional<QVariant>(*date) : std::nullopt;
    }
    if (tag == arrayTag) {
        return decodeArray(payload, enclosing);
    }
    if (tag == dictionaryTag) {
        return decodeDictionary(payload, enclosing);
    }
    return std::nullopt;
}

// `enclosing` counts the arrays and dictionaries the value sits in.
std::optional<QVariant> decodeValue(const QJsonValue& encoded, int enclosing) {
    const QJsonObject object = encoded.toObject();
    // The size test must come before begin() is read below, since toObject() gives an empty object
    // for anything that is not one. Two members, as in {"bool": true, "integer": 1}, are refused
    // because the kind would be ambiguous.
    if (!encoded.isObject() || object.size() != 1) {
        return std::nullopt;
    }
    return decodePayload(object.begin().key(), object.begin().value(), enclosing);
}

std::optional<QVariant> normalizedValue(const QVariant& value, int enclosing);

std::optional<QVariant> normalizedList(const QVariantList& list, int enclosing) {
    if (!nestsWithinLimit(enclosing)) {
        return std::nullopt;
    }
    QVariantList items;
    items.reserve(list.size());
    for (const QVariant& element : list) {
        std::optional<QVariant> item = normalizedValue(element, enclosing + 1);
        if (!item) {
            return std::nullopt;
        }
        items.append(std::move(*item));
    }
    return items;
}

std::optional<QVariant> normalizedMap(const QVariantMap& map, int enclosing) {
    if (!nestsWithinLimit(enclosing)) {
        return std::nullopt;
    }
    QVariantMap entries;
    for (auto it = map.begin(); it != map.end(); ++it) {
        std::optional<QVariant> entry = normalizedValue(it.value(), enclosing + 1);
        if (!entry) {
            return std::nullopt;
        }
        entries.insert(it.key(), std::move(*entry));
    }
    return entries;
}

// Kinds are matched by exact type and nothing is converted on a guess, so an invalid QVariant or a
// type not listed, such as QUrl, ends in the default case and is refused.
std::optional<QVariant> normalizedValue(const QVariant& value, int enclosing) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value;
    // Every value of these types fits in a qint64, so they need no range check, unlike the
    // unsigned long types below.
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        // Compared while still unsigned: 9223372036854775807 passes, but 9223372036854775808 would
        // turn negative in the cast, so it is refused.
        if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return QVariant(static_cast<qint64>(unsignedValue));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Widening a float is exact, so 0.1f is kept as 0.10000000149011612 and not as 0.1.
        return QVariant(value.toDouble());
    case QMetaType::QString:
        return value;
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime: {
        const std::optional<QDateTime> date =
            UserDefaultsValueCodec::storableDate(value.toDateTime());
        return date ? std::optional<QVariant>(*date) : std::nullopt;
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        // toList() turns a QStringList into a list of string variants, so both list types share
        // one path and come out as a QVariantList.
        return normalizedList(value.toList(), enclosing);
    case QMetaType::QVariantMap:
        return normalizedMap(value.toMap(), enclosing);
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QDateTime> UserDefaultsValueCodec::storableDate(const QDateTime& date) {
    if (!date.isValid()) {
        return std::nullopt;
    }
    // The year is tested after the conversion because the offset can move a date across a year
    // end: 9999-12-31T23:30 at -01:00 is already in year 10000 in UTC and is refused. Decoding and
    // normalizing both call this, so they accept the same dates.
    const QDateTime utc = date.toUTC();
    const int year = utc.date().year();
    return year >= 1 && year <= 9999 ? std::optional<QDateTime>(utc) : std::nullopt;
}

std::optional<QVariant> UserDefaultsValueCodec::normalized(const QVariant& value) {
    return normalizedValue(value, 0);
}

// The cases name canonical types only. A plain int that skipped normalized() would reach the
// default case and be written as {"string": "5"}, losing its kind.
QJsonValue UserDefaultsValueCodec::encode(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return tagged(boolTag, value.toBool());
    case QMetaType::LongLong:
        return tagged(integerTag, value.toLongLong());
    case QMetaType::Double:
        return tagged(doubleTag, encodeDouble(value.toDouble()));
    case QMetaType::QByteArray:
        return tagged(dataTag, QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        return tagged(dateTag, value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    // Elements are tagged as well, so a list of true and 5 becomes {"array": [{"bool": true},
    // {"integer": 5}]}.
    case QMetaType::QVariantList: {
        QJsonArray items;
        for (const QVariant& item : value.toList()) {
            items.append(encode(item));
        }
        return tagged(arrayTag, items);
    }
    case QMetaType::QVariantMap: {
        QJsonObject entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            entries.insert(it.key(), encode(it.value()));
        }
        return tagged(dictionaryTag, entries);
    }
    default:
        return tagged(stringTag, value.toString());
    }
}

std::optional<QVariant> UserDefaultsValueCodec::decode(const QJsonValue& encoded) {
    return decodeValue(encoded, 0);
}

QString UserDefaultsValueCodec::description(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return shortestText(value.toDouble());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    default:
        // Arrays and dictionaries end up here. encode() returns an object for every kind, so
        // toObject() loses nothing.
        return QString::fromUtf8(
            QJsonDocument(encode(value).toObject()).toJson(QJsonDocument::Compact));
    }
}

QString UserDefaultsValueCodec::shortestText(double value) {
    if (std::isnan(value)) {
        return notANumberText;
    }
    if (std::isinf(value)) {
        return value > 0 ? infinityText : negativeInfinityText;
    }
    char buffer[32];
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer is large enough. to_chars ignores the locale and picks the shorter notation,
    // so 100000.0 gives "1e+05". It writes no terminating null, which is why the length is passed
    // on below.
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace velmora
