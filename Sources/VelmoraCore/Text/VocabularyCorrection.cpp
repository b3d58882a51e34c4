/*
 * Converts vocabulary corrections and word counts to compact JSON and back. Both decoders go
 * through parse for syntax, then check the top-level shape, then each entry, and integerValue
 * guards every count they accept. Decoding is all or nothing: the first bad entry fills error and
 * discards what was read so far. Dates travel as seconds since the reference date, converted by
 * the same pair of helpers in each direction.
 */
#include "VocabularyCorrection.h"

#include "VelmoraCore/Support/ReferenceDateSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velmora {

namespace {

using ReferenceDateSupport::dateFromSecondsSinceReferenceDate;
using ReferenceDateSupport::secondsSinceReferenceDate;

// Encoder and decoder share these names; changing one makes lists that were encoded earlier fail
// to decode, since every field is required.
const QString originalKey = QStringLiteral("original");
const QString correctedKey = QStringLiteral("corrected");
const QString countKey = QStringLiteral("count");
const QString lastSeenKey = QStringLiteral("lastSeen");

// Accepts a JSON number only if it is whole and within 2^53 either way: 3.0 gives 3, while 3.5 and
// the string "3" give nothing. Negative numbers and zero pass.
std::optional<qint64> integerValue(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    constexpr double limit = 9007199254740992.0; // 2^53, where doubles stop being exact
    // The negated comparison also rejects NaN, for which every ordering test is false. Checking
    // the range first keeps the conversion to qint64 below well defined.
    if (!(std::abs(number) <= limit) || std::trunc(number) != number) {
        return std::nullopt;
    }
    return qint64(number);
}

std::optional<VocabularyCorrection> decodeCorrection(const QJsonValue& value) {
    // A value that is not an object turns into an empty one here, so the lookups are harmless and
    // the isObject test below does the rejecting.
    const QJsonObject object = value.toObject();
    const QJsonValue original = object.value(originalKey);
    const QJsonValue corrected = object.value(correctedKey);
    const std::optional<qint64> count = integerValue(object.value(countKey));
    // Unlike the count, this may have a fraction, so it is checked only for being a number.
    const QJsonValue lastSeen = object.value(lastSeenKey);
    if (!value.isObject() || !original.isString() || !corrected.isString() || !count ||
        !lastSeen.isDouble()) {
        return std::nullopt;
    }
    return VocabularyCorrection{original.toString(), corrected.toString(), *count,
                                dateFromSecondsSinceReferenceDate(lastSeen.toDouble())};
}

// Sets error only on failure, so callers can return at once without adding a message of their own.
std::optional<QJsonDocument> parse(const QByteArray& data, QString& error) {
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("The data is not valid JSON (%1).").arg(parseError.errorString());
        return std::nullopt;
    }
    return document;
}

} // namespace

QByteArray VocabularyCorrection::encodeList(const QList<VocabularyCorrection>& corrections) {
    QJsonArray array;
    for (const VocabularyCorrection& correction : corrections) {
        array.append(QJsonObject{
            {originalKey, correction.original},
            {correctedKey, correction.corrected},
            {countKey, correction.count},
            {lastSeenKey, secondsSinceReferenceDate(correction.lastSeen)},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// An empty array decodes to an empty list, which is a success; only an absent result means
// failure. Entries keep their order.
std::optional<QList<VocabularyCorrection>> VocabularyCorrection::decodeList(const QByteArray& data,
                                                                            QString& error) {
    const std::optional<QJsonDocument> document = parse(data, error);
    if (!document) {
        return std::nullopt;
    }
    if (!document->isArray()) {
        error = QStringLiteral("The data is not a JSON array.");
        return std::nullopt;
    }
    QList<VocabularyCorrection> corrections;
    for (const QJsonValue& value : document->array()) {
        std::optional<VocabularyCorrection> correction = decodeCorrection(value);
        // One correction with a count of 2.5 fails the whole list, even if those before it were
        // good.
        if (!correction) {
            error = QStringLiteral("A correction lacks a field or has one of the wrong type.");
            return std::nullopt;
        }
        corrections.append(std::move(*correction));
    }
    return corrections;
}

QByteArray VocabularyCorrection::encodeCounts(const Counts& counts) {
    QJsonObject object;
    for (auto entry = counts.begin(); entry != counts.end(); ++entry) {
        object.insert(entry.key(), entry.value());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<VocabularyCorrection::Counts>
VocabularyCorrection::decodeCounts(const QByteArray& data, QString& error) {
    const std::optional<QJsonDocument> document = parse(data, error);
    if (!document) {
        return std::nullopt;
    }
    if (!document->isObject()) {
        error = QStringLiteral("The data is not a JSON object.");
        return std::nullopt;
    }
    Counts counts;
    // QJsonDocument::object() returns by value, so the object is held in a local: begin and end
    // must come from the same one, and it must outlive the loop.
    const QJsonObject object = document->object();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        const std::optional<qint64> count = integerValue(entry.value());
        if (!count) {
            error = QStringLiteral("A count is not an integer.");
            return std::nullopt;
        }
        counts.insert(entry.key(), *count);
    }
    return counts;
}

} // namespace velmora
