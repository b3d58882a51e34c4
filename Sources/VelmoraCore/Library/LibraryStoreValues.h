#pragma once

#include "VelmoraCore/Support/Sqlite/SqliteStatementReader.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

// The stored forms of attribute values in the library store's tables: ids
// as upper-case UUID text, dates as seconds since 2001-01-01 00:00:00 UTC,
// Booleans as 0 or 1, absent values as NULL.
namespace velmora::LibraryStoreValues {

QVariant uuidValue(const QUuid& id);
QVariant uuidValue(const std::optional<QUuid>& id);
QVariant dateValue(const QDateTime& date);
QVariant dateValue(const std::optional<QDateTime>& date);
// A text or bytes that is present, even when empty (a null QString or
// QByteArray would otherwise be bound as NULL).
QVariant textValue(const QString& text);
QVariant textValue(const std::optional<QString>& text);
QVariant bytesValue(const QByteArray& bytes);

// The values of the reader's current row, by column index.
QUuid uuidFrom(const SqliteStatementReader& row, int column);
std::optional<QUuid> optionalUuidFrom(const SqliteStatementReader& row, int column);
QDateTime dateFrom(const SqliteStatementReader& row, int column);
std::optional<QDateTime> optionalDateFrom(const SqliteStatementReader& row, int column);
std::optional<QString> optionalTextFrom(const SqliteStatementReader& row, int column);
// Present bytes, empty (never null) for zero bytes or NULL.
QByteArray bytesFrom(const SqliteStatementReader& row, int column);

// Shares one copy of texts that repeat across many rows (engine and model
// names, languages), so a large library loads in less memory.
class TextInterner {
public:
    QString intern(const QString& text);
    std::optional<QString> intern(const std::optional<QString>& text);

private:
    QSet<QString> texts_;
};

} // namespace velmora::LibraryStoreValues
