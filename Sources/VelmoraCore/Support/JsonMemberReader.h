#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reads the members of a server's JSON reply into typed values, failing with
// JsonReadError that names the member by its path ("models[1].digest").
// A required member that is missing or null is missing; an optional one that
// is missing or null is none; a present member of another type is of the
// wrong type, also when optional. Integers are whole numbers within 64 bits.
namespace velmora::JsonMemberReader {

// The document data holds: its object or array. Throws JsonReadError::notJson
// for data that is no JSON document.
QJsonValue parseDocument(const QByteArray& data);

// value as an object; path names it in the error.
QJsonObject requireObject(const QJsonValue& value, const QString& path);

// "path.key", or key alone for an empty path.
QString memberPath(const QString& path, const QString& key);

QString requiredString(const QJsonObject& object, const QString& path, const QString& key);
qint64 requiredInteger(const QJsonObject& object, const QString& path, const QString& key);
double requiredNumber(const QJsonObject& object, const QString& path, const QString& key);
QJsonArray requiredArray(const QJsonObject& object, const QString& path, const QString& key);
std::optional<QString> optionalString(const QJsonObject& object, const QString& path,
                                      const QString& key);
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& path,
                                      const QString& key);
std::optional<double> optionalNumber(const QJsonObject& object, const QString& path,
                                     const QString& key);
std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& path,
                                        const QString& key);

// "path[index]", for the elements of an array member.
QString elementPath(const QString& path, qsizetype index);

} // namespace velmora::JsonMemberReader
