/*
 * Converts between the library's types and the QVariants bound to or read from its database.
 * Absent optionals become null variants that still carry the column's type, and the optional
 * readers turn null variants back into nullopt. The interner lets equal strings read from many
 * rows share one buffer.
 */
#include "LibraryStoreValues.h"

#include "VelmoraCore/Configuration/ReferenceDateSupport.h"
#include "VelmoraCore/Models/MeetingJsonSupport.h"

namespace velmora::LibraryStoreValues {

QVariant uuidValue(const QUuid& id) {
    return MeetingJsonSupport::uuidString(id);
}

QVariant uuidValue(const std::optional<QUuid>& id) {
    return id ? uuidValue(*id) : QVariant(QMetaType::fromType<QString>());
}

QVariant dateValue(const QDateTime& date) {
    return ReferenceDateSupport::secondsSinceReferenceDate(date);
}

QVariant dateValue(const std::optional<QDateTime>& date) {
    return date ? dateValue(*date) : QVariant(QMetaType::fromType<double>());
}

QVariant textValue(const QString& text) {
    // A null QString becomes an empty one, so that empty text stays distinct from the null variant
    // that stands for absent text.
    return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text);
}

QVariant textValue(const std::optional<QString>& text) {
    return text ? textValue(*text) : QVariant(QMetaType::fromType<QString>());
}

QVariant bytesValue(const QByteArray& bytes) {
    return bytes.isNull() ? QVariant(QByteArray("")) : QVariant(bytes);
}

QUuid uuidFrom(const QVariant& value) {
    // Text that is not a valid UUID gives the null QUuid rather than an error.
    return QUuid::fromString(value.toString());
}

std::optional<QUuid> optionalUuidFrom(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional(uuidFrom(value));
}

QDateTime dateFrom(const QVariant& value) {
    return ReferenceDateSupport::dateFromSecondsSinceReferenceDate(value.toDouble());
}

std::optional<QDateTime> optionalDateFrom(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional(dateFrom(value));
}

std::optional<QString> optionalTextFrom(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional(value.toString());
}

QString TextInterner::intern(const QString& text) {
    const auto found = texts_.constFind(text);
    if (found != texts_.constEnd()) {
        // QString is implicitly shared, so returning the stored copy lets the caller's duplicate
        // buffer be freed.
        return *found;
    }
    texts_.insert(text);
    return text;
}

std::optional<QString> TextInterner::intern(const std::optional<QString>& text) {
    return text ? std::optional(intern(*text)) : std::nullopt;
}

} // namespace velmora::LibraryStoreValues
