#pragma once

#include "VelmoraCore/Support/Sqlite/SqliteStatementReader.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <stop_token>
#include <vector>

// The library lists records newest first. Rows are read in storage order
// (possibly in several parts at once) and sorted here: stepping a table
// through its date index costs a B-tree search per row, several times the
// cost of this sort on a large library.
namespace velmora::LibraryRecordOrdering {

// Where one read row sorts: its stored createdAt (minus infinity when
// missing, so it sorts last) and rowKey.
struct RowPosition {
    double createdAt = 0.0;
    qint64 rowKey = 0;
    std::size_t index = 0;
};

template <typename Record>
struct RowsRead {
    std::vector<Record> records;
    std::vector<RowPosition> positions;
};

// Reads every row with makeRecord(row). Room for expectedRows is made up
// front: growing the arrays while the records' texts are allocated would
// leave the freed arrays scattered among the texts, memory the process
// then keeps for as long as the library is loaded. A requested stop ends
// the reading early, with the rows read so far.
template <typename MakeRecord>
auto readRows(SqliteStatementReader rows, int createdAtColumn, int rowKeyColumn,
              MakeRecord makeRecord, std::size_t expectedRows = 0,
              const std::stop_token& stop = {}) {
    RowsRead<decltype(makeRecord(rows))> read;
    read.records.reserve(expectedRows);
    read.positions.reserve(expectedRows);
    while (!stop.stop_requested() && rows.next()) {
        const double createdAt = rows.isNull(createdAtColumn)
                                     ? -std::numeric_limits<double>::infinity()
                                     : rows.real(createdAtColumn);
        read.positions.push_back({createdAt, rows.integer(rowKeyColumn), read.records.size()});
        read.records.push_back(makeRecord(rows));
    }
    return read;
}

// The records of every part by createdAt, newest first, the later insert
// (larger rowKey) first among equal dates.
template <typename Record>
QList<Record> newestFirst(std::vector<RowsRead<Record>> parts) {
    struct PartPosition {
        RowPosition row;
        std::size_t part;
    };
    std::size_t count = 0;
    for (const RowsRead<Record>& part : parts) {
        count += part.positions.size();
    }
    std::vector<PartPosition> positions;
    positions.reserve(count);
    for (std::size_t part = 0; part < parts.size(); ++part) {
        for (const RowPosition& row : parts[part].positions) {
            positions.push_back({row, part});
        }
    }
    std::sort(positions.begin(), positions.end(), [](const PartPosition& a, const PartPosition& b) {
        return a.row.createdAt != b.row.createdAt ? a.row.createdAt > b.row.createdAt
                                                  : a.row.rowKey > b.row.rowKey;
    });
    QList<Record> records;
    records.reserve(qsizetype(positions.size()));
    for (const PartPosition& position : positions) {
        records.append(std::move(parts[position.part].records[position.row.index]));
    }
    return records;
}

template <typename Record>
QList<Record> newestFirst(RowsRead<Record> read) {
    std::vector<RowsRead<Record>> parts;
    parts.push_back(std::move(read));
    return newestFirst(std::move(parts));
}

} // namespace velmora::LibraryRecordOrdering
