/*
 * Translates records to table rows and back, and runs the reads and writes of their table. A read
 * turns the query into a filter, pairs a statement with the function that makes a value of each
 * row, and puts the values in newest-first order. A read that must look at every row can be split
 * by rowKey among several connections, while a search through the trigram index stays on one.
 * Statements and row functions agree by column position alone, so a change to the columns has to
 * be made in both.
 */
#include "TranscriptionRecordTable.h"

#include "VelmoraCore/Library/LibraryRecordOrdering.h"
#include "VelmoraCore/Library/LibraryRecordTableLayout.h"
#include "VelmoraCore/Library/LibrarySearchFilter.h"
#include "VelmoraCore/Library/LibrarySearchText.h"
#include "VelmoraCore/Library/LibraryStoreValues.h"
#include "VelmoraCore/Library/NewestRowsWindow.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

namespace velmora::TranscriptionRecordTable {

namespace {

using namespace LibraryStoreValues;

// Built on first use and shared from then on. The parallel readers call this from their own
// threads, which works because the language initializes a local static once even when threads race
// for it.
const LibraryRecordTableLayout& layout() {
    static const LibraryRecordTableLayout shared(
        QLatin1String(VelmoraMigrationPlan::transcriptionRecordTable),
        TranscriptionRecord::schemaMetadata(),
        QLatin1String(VelmoraMigrationPlan::transcriptionFoldedTextColumn));
    return shared;
}

// The attribute values in declaration order, then the folded text.
QVariantList rowValues(const TranscriptionRecord& record) {
    // Bound by position: the first 17 values stand in the order of the column numbers 0 to 16 that
    // recordFrom() reads. The folded text comes last and is never read back; it is made anew from
    // the text at each write, so searches follow an edit.
    return {
        uuidValue(record.id),
        textValue(record.text),
        textValue(record.rawText),
        textValue(record.language),
        record.duration,
        // Qualified: a unity batch may bring another dateValue into view.
        LibraryStoreValues::dateValue(record.createdAt),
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

// The column of the listing form's abbreviation flag, after rowKey.
int abbreviatedColumn() {
    return layout().rowKeyColumn() + 1;
}

// The column numbers are those of the layout's own selection, which the listing form keeps and
// only extends at the end. The fields given to the interner are those likely to repeat from record
// to record, such as language, backend and model; the texts are taken as they are.
TranscriptionRecord recordFrom(const SqliteStatementReader& row, TextInterner& interner,
                               LibraryRecordForm form) {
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
    // The form is tested first because rows of the complete form have no flag column to read.
    record.isTextAbbreviated =
        form == LibraryRecordForm::listing && row.integer(abbreviatedColumn()) != 0;
    return record;
}

// The columns of form: in the listing form SQLite shortens long texts, so
// only their start is converted and kept, and says which it shortened.
QString selectStatement(LibraryRecordForm form, const QString& condition) {
    if (form == LibraryRecordForm::complete) {
        return layout().selectStatement(condition);
    }
    // The shortened expression takes the place of the text column, so all later column numbers
    // stay valid; the flag is appended after them. A text of exactly listingTextLength characters
    // comes whole and unflagged, one character more is cut and flagged. Leading white space is
    // skipped before cutting, so the kept start shows words, but it still counts towards the
    // length.
    static const QStringList columns = [] {
        QStringList listing = layout().selectedColumns();
        const QString text = QStringLiteral("text");
        const QString limit = QString::number(listingTextLength);
        listing[listing.indexOf(text)] =
            QStringLiteral("CASE WHEN length(text) <= %1 THEN text "
                           "ELSE substr(ltrim(text, char(32, 9, 10, 11, 12, 13)), 1, %1) END")
                .arg(limit);
        listing.append(QStringLiteral("length(text) > %1").arg(limit));
        return listing;
    }();
    return layout().selectStatement(columns, condition);
}

// The column of createdAt in selected rows.
constexpr int createdAtColumn = 5;
// A library this many rows larger gets one more reader, up to the maximum.
constexpr quint64 rowsPerExtraReader = 8192;
// An upper bound on connections and threads per fetch, the calling thread included.
constexpr unsigned maximumReaders = 4;
// Limits the room reserved ahead to 262144 rows per range, however wide the range of keys is.
constexpr quint64 maximumReservedRows = 1 << 18;

// How a fetch reads rows into values: the statement of its columns for a
// condition, where createdAt and rowKey are among them, and the value of a
// row.
template <typename Value>
struct RowReading {
    // The two column numbers below and the row function must fit the columns this statement
    // selects.
    std::function<QString(const QString& condition)> statement;
    std::function<Value(const SqliteStatementReader&, TextInterner&)> make;
    int createdAtColumn;
    int rowKeyColumn;
};

RowReading<TranscriptionRecord> recordsIn(LibraryRecordForm form) {
    // form is captured by value, since both functions are called after this one has returned.
    return {[form](const QString& condition) { return selectStatement(form, condition); },
            [form](const SqliteStatementReader& row, TextInterner& interner) {
                return recordFrom(row, interner, form);
            },
            createdAtColumn, layout().rowKeyColumn()};
}

// The columns of a list entry.
RowReading<TranscriptionRecordListEntry> listEntries() {
    // The row function reads these columns as 0 to 4; rowKey, at 5, is selected only for the
    // ordering. No text is among them, so listing a large library converts none and the interner
    // goes unused.
    return {[](const QString& condition) {
                return layout().selectStatement(
                    {QStringLiteral("id"), QStringLiteral("createdAt"), QStringLiteral("duration"),
                     QStringLiteral("wordCount"), QStringLiteral("isFavorite"),
                     QStringLiteral("rowKey")},
                    condition);
            },
            [](const SqliteStatementReader& row, TextInterner&) {
                return TranscriptionRecordListEntry{
                    uuidFrom(row, 0), dateFrom(row, 1).toMSecsSinceEpoch(), row.real(2),
                    row.integer(3), row.integer(4) != 0};
            },
            1, 5};
}

template <typename Value>
LibraryRecordOrdering::RowsRead<Value>
readRows(SqliteStatementReader rows, const RowReading<Value>& reading, std::size_t expectedRows = 0,
         const std::stop_token& stop = {}) {
    // Each call has an interner of its own, so readers on different threads share none.
    TextInterner interner;
    return LibraryRecordOrdering::readRows(
        std::move(rows), reading.createdAtColumn, reading.rowKeyColumn,
        [&interner, &reading](const SqliteStatementReader& row) {
            return reading.make(row, interner);
        },
        expectedRows, stop);
}

QList<TranscriptionRecord> recordsFrom(SqliteStatementReader rows) {
    return LibraryRecordOrdering::newestFirst(
        readRows(std::move(rows), recordsIn(LibraryRecordForm::complete)));
}

// What one fetch reads: the rows of filter, read by reading, until stop.
template <typename Value>
struct FetchOf {
    // Only references: the filter, the reading and the stop token must outlive every reader that
    // uses this, including those on other threads.
    const LibrarySearchFilter& filter;
    const RowReading<Value>& reading;
    const std::stop_token& stop;
};

// A search by the transcript text, through the trigram index (over the
// rowKeys given only).
LibrarySearchFilter filterFor(const QString& query, LibrarySearchFilter::RowKeyRange rowKeys = {}) {
    return LibrarySearchFilter::matching(
        query, layout().foldedColumn(),
        QLatin1String(VelmoraMigrationPlan::transcriptionSearchIndex), rowKeys);
}

template <typename Value>
LibraryRecordOrdering::RowsRead<Value> readRows(const SqliteDatabase& database,
                                                const FetchOf<Value>& fetch) {
    // The number of matches is not known here, so no room is asked for ahead.
    return readRows(
        database.read(fetch.reading.statement(fetch.filter.condition), fetch.filter.values),
        fetch.reading, 0, fetch.stop);
}

// The rows of the fetch with rowKey from first to last.
template <typename Value>
LibraryRecordOrdering::RowsRead<Value> readRowKeys(const SqliteDatabase& database,
                                                   const FetchOf<Value>& fetch, qint64 first,
                                                   qint64 last) {
    const QString range = QStringLiteral("rowKey BETWEEN ? AND ?");
    const LibrarySearchFilter& filter = fetch.filter;
    // The parentheses keep an OR inside the filter from escaping the key range. The filter's
    // values go before the two bounds, as their placeholders do.
    if (!filter.condition.isEmpty()) {
        return readRows(
            database.read(
                fetch.reading.statement(QStringLiteral("(%1) AND %2").arg(filter.condition, range)),
                filter.values + QVariantList{first, last}),
            fetch.reading, 0, fetch.stop);
    }
    // At most one row per key; a sparse range only makes room it never uses.
    const std::size_t keys =
        std::min<quint64>(quint64(last) - quint64(first) + 1, maximumReservedRows);
    // Keys 1 to 10 make room for 10 rows and a million keys for 262144. The full 64-bit range
    // wraps to 0, which is the same as expecting nothing.
    return readRows(database.read(fetch.reading.statement(range), {first, last}), fetch.reading,
                    keys, fetch.stop);
}

// Counts keys, not rows, so gaps left by deleted records count too. A span of 8191 gives one
// reader, 8192 two, 20000 three and 100000 the maximum of four, each time no more than the
// processor's threads. hardware_concurrency() may answer 0 when it does not know; the clamp makes
// that one.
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
    // The id is bound twice: first as a column value, then at the end for the condition that picks
    // the row.
    values.append(uuidValue(record.id));
    database.execute(layout().updateStatement(), values);
}

void remove(const SqliteDatabase& database, const QUuid& id) {
    database.execute(layout().deleteStatement(), {uuidValue(id)});
}

namespace {

template <typename Value>
QList<Value> fetchRows(const SqliteDatabase& database, const QString& query,
                       const std::function<SqliteDatabase()>& openReader,
                       const RowReading<Value>& rowReading, const std::stop_token& stop) {
    const LibrarySearchFilter filter = filterFor(query);
    const FetchOf<Value> reading{filter, rowReading, stop};
    // Splitting serves only a read of the whole table; without a way to open more connections,
    // that too runs on the given one.
    if (!openReader || !filter.readsEveryRow) {
        return LibraryRecordOrdering::newestFirst(readRows(database, reading));
    }
    SqliteStatementReader bounds = database.read(
        QStringLiteral("SELECT min(rowKey), max(rowKey) FROM %1").arg(layout().table()));
    // An aggregate query answers one row even for an empty table, with NULL in both columns.
    if (!bounds.next() || bounds.isNull(0)) {
        return {};
    }
    const qint64 first = bounds.integer(0);
    const qint64 last = bounds.integer(1);
    // Wraps to 0 only for the full 64-bit range, which then gets one reader.
    const quint64 span = quint64(last) - quint64(first) + 1;
    const int readers = span == 0 ? 1 : readerCount(span);
    // Keys 1 to 20000 with three readers give a step of 6666 and the ranges 1 to 6666, 6667 to
    // 13332 and 13333 to 20000.
    const quint64 step = span / quint64(readers);
    const auto rangeStart = [&](int reader) {
        // Computed unsigned so that a negative first key or a very wide span cannot overflow a
        // signed number.
        return qint64(quint64(first) + quint64(reader) * step);
    };
    const auto rangeEnd = [&](int reader) {
        // The last reader also takes the remainder of the division, so the ranges cover every key
        // once, without overlap.
        return reader == readers - 1 ? last : rangeStart(reader + 1) - 1;
    };
    // Futures join when destroyed, also when a read throws.
    std::vector<std::future<LibraryRecordOrdering::RowsRead<Value>>> others;
    for (int reader = 1; reader < readers; ++reader) {
        // The bounds are copied, as they differ per reader. The references stay valid because the
        // futures are declared after the filter and the reading, and so are destroyed, and joined,
        // before them.
        const auto readRange = [&openReader, &reading, from = rangeStart(reader),
                                to = rangeEnd(reader)] {
            // Opened on the reader's own thread and closed when its range is read.
            const SqliteDatabase connection = openReader();
            return readRowKeys(connection, reading, from, to);
        };
        // The async policy is needed: with the default one the work might be put off until get(),
        // and the ranges be read one after another.
        others.push_back(std::async(std::launch::async, readRange));
    }
    std::vector<LibraryRecordOrdering::RowsRead<Value>> parts;
    // The calling thread reads the first range on its own connection while the others run; with
    // one reader this is the whole read.
    parts.push_back(readRowKeys(database, reading, first, rangeEnd(0)));
    for (std::future<LibraryRecordOrdering::RowsRead<Value>>& other : others) {
        // Waits for the reader and rethrows here what its read threw.
        parts.push_back(other.get());
    }
    return LibraryRecordOrdering::newestFirst(std::move(parts));
}

} // namespace

QList<TranscriptionRecord> fetch(const SqliteDatabase& database, const QString& query,
                                 const std::function<SqliteDatabase()>& openReader,
                                 LibraryRecordForm form, const std::stop_token& stop) {
    return fetchRows(database, query, openReader, recordsIn(form), stop);
}

QList<TranscriptionRecordListEntry>
fetchListEntries(const SqliteDatabase& database, const QString& query,
                 const std::function<SqliteDatabase()>& openReader, const std::stop_token& stop) {
    return fetchRows(database, query, openReader, listEntries(), stop);
}

// The records come in whatever order SQLite finds them, not in that of ids, and ids without a row
// are left out. Each id takes one bound variable, of which SQLite limits the number per statement,
// so this suits a block of ids rather than a whole library. An empty list gives "IN ()", which
// SQLite accepts and which matches nothing.
QList<TranscriptionRecord> fetchListed(const SqliteDatabase& database, const QList<QUuid>& ids) {
    QVariantList values;
    values.reserve(ids.size());
    for (const QUuid& id : ids) {
        values.append(uuidValue(id));
    }
    QStringList placeholders(ids.size(), QStringLiteral("?"));
    SqliteStatementReader rows =
        database.read(selectStatement(LibraryRecordForm::listing,
                                      QStringLiteral("id IN (%1)").arg(placeholders.join(u','))),
                      values);
    QList<TranscriptionRecord> records;
    records.reserve(ids.size());
    TextInterner interner;
    while (rows.next()) {
        records.append(recordFrom(rows, interner, LibraryRecordForm::listing));
    }
    return records;
}

NewestTranscriptionRecords fetchNewest(const SqliteDatabase& database, const QString& query,
                                       int scannedRows, int limit, LibraryRecordForm form) {
    // Only a search through the trigram index reads the window's part of
    // that index, between the window's lowest and highest rowKey.
    const bool throughSearchIndex = !filterFor(query).readsEveryRow;
    // The filter is made twice: the window must know first whether the trigram index is used, and
    // only the window then gives the key range that the second filter is confined to.
    const NewestRowsWindow window =
        NewestRowsWindow::of(database, layout().table(), scannedRows, throughSearchIndex);
    const LibrarySearchFilter filter =
        filterFor(query, {window.lowestRowKey, window.highestRowKey});
    QStringList conditions;
    QVariantList values;
    // The values are collected in the order of their placeholders: the window's, the filter's,
    // then the limit.
    if (!window.condition.isEmpty()) {
        conditions.append(window.condition);
        values += window.values;
    }
    if (!filter.condition.isEmpty()) {
        conditions.append(QStringLiteral("(%1)").arg(filter.condition));
        values += filter.values;
    }
    values.append(limit);
    // Without the trigram index, the date index is walked from its newest
    // end, so the reading stops at the limit-th match or at the window's
    // last row, whichever comes first. With it, SQLite reads the index's
    // few matches in the window's part of the table, then sorts them.
    QString statement = selectStatement(form, QString());
    // This must directly follow the table name, which is why the statement is asked for without a
    // condition and the rest is appended by hand. SQLite refuses the statement if the named index
    // is missing or cannot be used, so renaming that index means changing this too.
    if (filter.readsEveryRow) {
        statement += QStringLiteral(" INDEXED BY %1_createdAt").arg(layout().table());
    }
    if (!conditions.isEmpty()) {
        statement += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    // rowKey settles the order of records made at the same time, so equal dates do not change
    // places between fetches.
    statement += QStringLiteral(" ORDER BY createdAt DESC, rowKey DESC LIMIT ?");
    SqliteStatementReader rows = database.read(statement, values);
    NewestTranscriptionRecords newest;
    TextInterner interner;
    while (rows.next()) {
        newest.records.append(recordFrom(rows, interner, form));
    }
    // Reaching the limit counts as incomplete even when nothing more exists: with a limit of 50,
    // 50 records leave it open and 49 settle it, provided the window covered the whole table. With
    // a smaller window, older matches may lie outside it.
    newest.isComplete = window.holdsWholeTable && newest.records.size() < limit;
    return newest;
}

std::optional<TranscriptionRecord> fetchOne(const SqliteDatabase& database, const QUuid& id) {
    // LIMIT travels inside the condition, which relies on the layout putting the condition at the
    // end of the statement. The record comes in the complete form, its text never shortened.
    const QList<TranscriptionRecord> records = recordsFrom(
        database.read(layout().selectStatement(QStringLiteral("id = ? LIMIT 1")), {uuidValue(id)}));
    return records.isEmpty() ? std::nullopt : std::optional(records.first());
}

} // namespace velmora::TranscriptionRecordTable
