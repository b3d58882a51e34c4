#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <optional>

// Field readers for the stored JSON of the audio values. A required
// field throws AudioSourceDecodingError when it is missing (keyNotFound),
// null (valueNotFound), of another JSON type (typeMismatch) or out of range
// (dataCorrupted); an optional field reads absent and null as none and
// throws only for a present value it cannot read.
namespace velmora::AudioJsonSupport {

QJsonObject requiredObject(const QJsonObject& object, const QString& key);
bool requiredBoolean(const QJsonObject& object, const QString& key);
QString requiredString(const QJsonObject& object, const QString& key);
double requiredNumber(const QJsonObject& object, const QString& key);
// A JSON number without a fraction part that fits in 64 bits.
qint64 requiredInteger(const QJsonObject& object, const QString& key);

std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
// A JSON number without a fraction part from 0 to 4294967295.
std::optional<quint32> optionalUnsigned32(const QJsonObject& object, const QString& key);

} // namespace velmora::AudioJsonSupport
