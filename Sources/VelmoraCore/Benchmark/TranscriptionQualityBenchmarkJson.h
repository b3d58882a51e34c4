#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

// Reading and writing of the benchmark's files. Decoding follows the project's
// JSON member rules (JsonMemberReader, whose JsonReadError names the member):
// a required member that is missing, null or of the wrong type fails the whole
// document. Files are written pretty-printed with sorted keys.
namespace velmora::TranscriptionQualityBenchmarkJson {

// The whole file; throws PlatformError when it cannot be read.
QByteArray readFile(const std::filesystem::path& path);
// The whole file as UTF-8 text; throws PlatformError when it cannot be read or
// is not valid UTF-8.
QString readText(const std::filesystem::path& path);
// The top-level object of a JSON document; throws JsonReadError for data that
// is no JSON object (invalid UTF-8 included).
QJsonObject parseObject(const QByteArray& data);

QStringList requiredStringList(const QJsonObject& object, const QString& path, const QString& key);
// An empty list when the member is missing or null.
QStringList defaultedStringList(const QJsonObject& object, const QString& path, const QString& key);
// A JSON object whose values are all strings.
QMap<QString, QString> stringMap(const QJsonObject& object, const QString& path);
QJsonArray stringArray(const QStringList& list);
QJsonObject stringObject(const QMap<QString, QString>& map);

// Adds key: value only when value is present.
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value);
void insertOptional(QJsonObject& object, const QString& key, const std::optional<double>& value);
// value as a JSON number; throws std::invalid_argument for a value that is not
// finite, which JSON cannot hold.
double finiteNumber(double value, const QString& key);

// The pretty-printed document with keys sorted at every level, as UTF-8
// without a final line feed; throws std::invalid_argument for a number that is
// not finite.
QByteArray encoded(const QJsonObject& object);

// Writes data to path, replacing any file there; atomic when asked. Throws
// PlatformError on failure.
void writeFile(const std::filesystem::path& path, const QByteArray& data, bool atomically);

} // namespace velmora::TranscriptionQualityBenchmarkJson
