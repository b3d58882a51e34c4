#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

namespace velmora {

// The value kinds a preference can hold, and how each is written to and read
// back from the preferences file without losing its kind.
//
// In memory a value is a QVariant of one of these types: bool, qint64,
// double, QString, QByteArray (data), QDateTime (a date, UTC), QVariantList
// (array) and QVariantMap (dictionary), nested freely.
//
// On disk every value is a one-member JSON object whose name is the kind:
//   {"bool": true}  {"integer": 49}  {"double": 0.02}  {"string": "fr"}
//   {"data": "<base64>"}  {"date": "2024-05-01T09:30:00.000Z"}
//   {"array": [<value>, ...]}  {"dictionary": {"key": <value>, ...}}
// A double that JSON cannot write (NaN, infinities) is stored as the text
// "nan", "inf" or "-inf".
//
// A value holds at most maximumNesting arrays and dictionaries one inside
// another, and a date lies within the years 1 to 9999 in UTC (the years ISO
// 8601 text can write); anything else is refused when read and when stored.
class UserDefaultsValueCodec {
public:
    UserDefaultsValueCodec() = delete;

    static constexpr int maximumNesting = 256;

    // The date in UTC, or none when it is invalid or its UTC year lies
    // outside 1 to 9999.
    static std::optional<QDateTime> storableDate(const QDateTime& date);

    // The value in its canonical in-memory form (int becomes qint64, float
    // becomes double, QStringList becomes a list of strings, ...), or none
    // when the value, or anything inside it, is of a kind the store cannot
    // keep.
    static std::optional<QVariant> normalized(const QVariant& value);

    // Encodes a canonical value (see normalized()).
    static QJsonValue encode(const QVariant& value);

    // Decodes one tagged value; none when it is malformed or nests deeper
    // than maximumNesting.
    static std::optional<QVariant> decode(const QJsonValue& encoded);

    // The value's plain text: a string as itself, an integer in decimal, a
    // double in its shortest round-trip form, a Boolean as "1" or "0", a date
    // in ISO 8601, data in hexadecimal, arrays and dictionaries as compact
    // JSON of their encoding.
    static QString description(const QVariant& value);

    // The shortest text that reads back as the same double.
    static QString shortestText(double value);
};

} // namespace velmora
