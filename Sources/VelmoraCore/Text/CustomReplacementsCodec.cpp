/*
 * Converts custom replacements between the map used in memory and compact JSON, refusing the whole
 * document when one value is not a string.
 */
#include "CustomReplacementsCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::CustomReplacementsCodec {

// error is written only on failure, so callers go by the returned optional.
std::optional<Replacements> decode(const QByteArray& data, QString& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("The data is not valid JSON (%1).").arg(parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QStringLiteral("The data is not a JSON object.");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Replacements replacements;
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        // One bad entry rejects everything: {"a":"b","c":1} yields no map, not a map with only
        // "a". An empty object is valid and gives an empty map.
        if (!entry.value().isString()) {
            error = QStringLiteral("A replacement is not a string.");
            return std::nullopt;
        }
        replacements.insert(entry.key(), entry.value().toString());
    }
    return replacements;
}

QByteArray encode(const Replacements& replacements) {
    QJsonObject object;
    for (auto entry = replacements.begin(); entry != replacements.end(); ++entry) {
        object.insert(entry.key(), entry.value());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace velmora::CustomReplacementsCodec
