#include "TranscriptionRecordTable.h"

#include "VelmoraCore/Library/LibraryRecordOrdering.h"
#include "VelmoraCore/Library/LibraryRecordTableLayout.h"
#include "VelmoraCore/Library/LibrarySearchFilter.h"
#include "VelmoraCore/Library/LibrarySearchText.h"
#include "VelmoraCore/Library/LibraryStoreValues.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Platform/Sqlite/SqliteDatabase.h"

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

namespace velmora::TranscriptionRecordTable {

namespace {

using namespace LibraryStoreValues;

const LibraryRecordTableLayout& layout() {
    static const LibraryRecordTableLayout shared(
        QLatin1String(VelmoraMigrationPlan::transcriptionRecordTable),
        TranscriptionRecord::schemaMetadata(),
        QLatin1String(VelmoraMigrationPlan::transcriptionFoldedTextColumn));
    return shared;
}

// The attribute values in declaration order, then the folded text.
QVariantList rowValues(const TranscriptionRecord& record) {
    return {
        uuidValue(record.id),
        textValue(record.text),
        textValue(record.rawText),
        textValue(record.language),
        record.duration,
        dateValue(record.createdAt),
        textValue(record.backend),
        textValue(record.modelName),
        textValue(record.audioFileIdentifier),
        textValue(record.qualityStateRawValue),
        uuidValue(record.derivedFromRecordID),
        textValue(record.revisionSummary),
        record.wordCount,
        record.characterCount,
        int(record.isFavorite),
        textValue(record.modeName),
        int(record.isAIEnhanced),
        textValue(LibrarySearchText::folded(record.text)),
    };
}

TranscriptionRecord recordFrom(const SqliteStatementReader& row, TextInterner& interner) {
    TranscriptionRecord record;
    record.id = uuidFrom(row, 0);
    record.text = row.text(1);
    record.rawText = optionalTextFrom(row, 2);
    record.language = interner.intern(optionalTextFrom(row, 3));
    record.duration = row.real(4);
    record.createdAt = dateFrom(row, 5);
    record.backend = interner.intern(row.text(6));
    record.modelName = interner.intern(optionalTextFrom(row, 7));
    record.audioFileIdentifier = optionalTextFrom(row, 8);
    record.qualityStateRawValue = interner.intern(optionalTextFrom(row, 9));
    record.derivedFromRecordID = optionalUuidFrom(row, 10);
    record.revisionSummary = optionalTextFrom(row, 11);
    record.wordCount = row.integer(12);
    record.characterCount = row.integer(13);
    record.isFavorite = row.integer(14) != 0;
    record.modeName = interner.intern(optionalTextFrom(row, 15));
    record.isAIEnhanced = row.integer(16) != 0;
    return record;
}

// The column of createdAt in selected rows.
constexpr int createdAtColumn = 5;
// A library this many rows larger gets one more reader, up to the maximum.
constexpr quint64 rowsPerExtraReader = 8192;
constexpr unsigned maximumReaders = 4;
constexpr quint64 maximumReservedRows = 1 << 18;

using RowsRead = LibraryRecordOrdering::RowsRead<TranscriptionRecord>;

RowsRead readRows(SqliteStatementReader rows, std::size_t expectedRows = 0) {
    TextInterner interner;
    return LibraryRecordOrdering::readRows(
        std::move(rows), createdAtColumn, layout().rowKeyColumn(),
        [&interner](const SqliteStatementReader& row) { return recordFrom(row, interner); },
        expectedRows);
}

QList<TranscriptionRecord> recordsFrom(SqliteStatementReader rows) {
    return LibraryRecordOrdering::newestFirst(readRows(std::move(rows)));
}

// A search by the transcript text, through the trigram index.
LibrarySearchFilter filterFor(const QString& query) {
    return LibrarySearchFilter::matching(
        query, layout().foldedColumn(),
        QLatin1String(VelmoraMigrationPlan::transcriptionSearchIndex));
}

RowsRead readRows(const SqliteDatabase& database, const LibrarySearchFilter& filter) {
    return readRows(database.read(layout().selectStatement(filter.condition), filter.values));
}

// The rows of filter with rowKey from first to last.
RowsRead readRowKeys(const SqliteDatabase& database, const LibrarySearchFilter& filter,
                     qint64 first, qint64 last) {
    const QString range = QStringLiteral("rowKey BETWEEN ? AND ?");
    if (!filter.condition.isEmpty()) {
        return readRows(database.read(
            layout().selectStatement(QStringLiteral("(%1) AND %2").arg(filter.condition, range)),
            filter.values + QVariantList{first, last}));
    }
    // At most one row per key; a sparse range only makes room it never uses.
    const std::size_t keys =
        std::min<quint64>(quint64(last) - quint64(first) + 1, maximumReservedRows);
    return readRows(database.read(layout().selectStatement(range), {first, last}), keys);
}

int readerCount(quint64 rowKeySpan) {
    const unsigned available = std::clamp(std::thread::hardware_concurrency(), 1U, maximumReaders);
    return int(std::min<quint64>(rowKeySpan / rowsPerExtraReader + 1, available));
}

} // namespace

void insert(const SqliteDatabase& database, const TranscriptionRecord& record) {
    database.execute(layout().insertStatement(), rowValues(record));
}

void update(const SqliteDatabase& database, const TranscriptionRecord& record) {
    QVariantList values = rowValues(record);
    values.append(uuidValue(record.id));
    database.execute(layout().updateStatement(), values);
}

void remove(const SqliteDatabase& database, const QUuid& id) {
    database.execute(layout().deleteStatement(), {uuidValue(id)});
}

QList<TranscriptionRecord> fetch(const SqliteDatabase& database, const QString& query,
                                 const std::function<SqliteDatabase()>& openReader) {
    const LibrarySearchFilter filter = filterFor(query);
    if (!openReader || !filter.readsEveryRow) {
        return LibraryRecordOrdering::newestFirst(readRows(database, filter));
    }
    SqliteStatementReader bounds = database.read(
        QStringLiteral("SELECT min(rowKey), max(rowKey) FROM %1").arg(layout().table()));
    if (!bounds.next() || bounds.isNull(0)) {
        return {};
    }
    const qint64 first = bounds.integer(0);
    const qint64 last = bounds.integer(1);
    // Wraps to 0 only for the full 64-bit range, which then gets one reader.
    const quint64 span = quint64(last) - quint64(first) + 1;
    const int readers = span == 0 ? 1 : readerCount(span);
    const quint64 step = span / quint64(readers);
    const auto rangeStart = [&](int reader) {
        return qint64(quint64(first) + quint64(reader) * step);
    };
    const auto rangeEnd = [&](int reader) {
        return reader == readers - 1 ? last : rangeStart(reader + 1) - 1;
    };
    // Futures join when destroyed, also when a read throws.
    std::vector<std::future<RowsRead>> others;
    for (int reader = 1; reader < readers; ++reader) {
        const auto readRange = [&openReader, &filter, from = rangeStart(reader),
                                to = rangeEnd(reader)] {
            const SqliteDatabase connection = openReader();
            return readRowKeys(connection, filter, from, to);
        };
        others.push_back(std::async(std::launch::async, readRange));
    }
    std::vector<RowsRead> parts;
    parts.push_back(readRowKeys(database, filter, first, rangeEnd(0)));
    for (std::future<RowsRead>& other : others) {
        parts.push_back(other.get());
    }
    return LibraryRecordOrdering::newestFirst(std::move(parts));
}

std::optional<TranscriptionRecord> fetchOne(const SqliteDatabase& database, const QUuid& id) {
    const QList<TranscriptionRecord> records = recordsFrom(
        database.read(layout().selectStatement(QStringLiteral("id = ? LIMIT 1")), {uuidValue(id)}));
    return records.isEmpty() ? std::nullopt : std::optional(records.first());
}

} // namespace velmora::TranscriptionRecordTable
