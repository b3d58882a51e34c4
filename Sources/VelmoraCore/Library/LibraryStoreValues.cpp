/*
 * Converts attribute values to the QVariants bound in library statements and reads them back from
 * a result row by column index. An optional that holds a value goes through the plain overload,
 * and an empty one becomes a null variant. The optional readers test the column for NULL before
 * they convert it.
 */
#include "LibraryStoreValues.h"

#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"
#include "VelmoraCore/Support/ReferenceDateSupport.h"

namespace velmora::LibraryStoreValues {

QVariant uuidValue(const QUuid& id) {
    return MeetingJsonSupport::uuidString(id);
}

QVariant uuidValue(const std::optional<QUuid>& id) {
    // A QVariant made from a meta type alone is null but keeps its type, which is how an absent id
    // reaches the statement as NULL.
    return id ? uuidValue(*id) : QVariant(QMetaType::fromType<QString>());
}

QVariant dateValue(const QDateTime& date) {
    return ReferenceDateSupport::secondsSinceReferenceDate(date);
}

QVariant dateValue(const std::optional<QDateTime>& date) {
    return date ? dateValue(*date) : QVariant(QMetaType::fromType<double>());
}

QVariant textValue(const QString& text) {
    // A QString built from "" is empty without being null, so a null QString is stored as '' and
    // only an empty optional as NULL.
    return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text);
}

QVariant textValue(const std::optional<QString>& text) {
    return text ? textValue(*text) : QVariant(QMetaType::fromType<QString>());
}

QVariant bytesValue(const QByteArray& bytes) {
    return bytes.isNull() ? QVariant(QByteArray("")) : QVariant(bytes);
}

QUuid uuidFrom(const SqliteStatementReader& row, int column) {
    return QUuid::fromString(row.text(column));
}

std::optional<QUuid> optionalUuidFrom(const SqliteStatementReader& row, int column) {
    return row.isNull(column) ? std::nullopt : std::optional(uuidFrom(row, column));
}

QDateTime dateFrom(const SqliteStatementReader& row, int column) {
    return ReferenceDateSupport::dateFromSecondsSinceReferenceDate(row.real(column));
}

std::optional<QDateTime> optionalDateFrom(const SqliteStatementReader& row, int column) {
    return row.isNull(column) ? std::nullopt : std::optional(dateFrom(row, column));
}

std::optional<QString> optionalTextFrom(const SqliteStatementReader& row, int column) {
    return row.isNull(column) ? std::nullopt : std::optional(row.text(column));
}

QByteArray bytesFrom(const SqliteStatementReader& row, int column) {
    const QByteArray bytes = row.bytes(column);
    return bytes.isNull() ? QByteArray("") : bytes;
}

QString TextInterner::intern(const QString& text) {
    // Null and empty QStrings compare equal, so whichever of them came first is returned for both.
    const auto found = texts_.constFind(text);
    if (found != texts_.constEnd()) {
        // Returning the set's own copy, not the argument, is what lets equal texts share one
        // buffer.
        return *found;
    }
    texts_.insert(text);
    return text;
}

std::optional<QString> TextInterner::intern(const std::optional<QString>& text) {
    return text ? std::optional(intern(*text)) : std::nullopt;
}

} // namespace velmora::LibraryStoreValues
