/*
 * Holds a slim entry per record and reads whole records lazily. A lookup goes from the entry's id
 * to the cache, then to the store for the block around it, and in the end falls back on the
 * entry's own fields. Insertions and replacements write both the entry and the cache, so the two
 * agree. Copies of a list have their own entries but one cache, so a record replaced through one
 * copy is also what the others read while it stays cached.
 */
#include "TranscriptionRecordList.h"

#include "VelmoraCore/Library/LibraryRecordForm.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QHash>
#include <QLoggingCategory>
#include <QTimeZone>

#include <algorithm>
#include <deque>

namespace velmora {

namespace {
Q_LOGGING_CATEGORY(recordListLog, "com.dantrel.History")
} // namespace

namespace {

// Records read at once around one asked for, and records kept at most.
constexpr qsizetype blockSize = 64;
// Room for 32 full blocks, so reading one block never pushes out a record of that same block.
constexpr std::size_t cachedRecords = 2048;

QList<TranscriptionRecordListEntry> entriesOf(const QList<TranscriptionRecord>& records) {
    QList<TranscriptionRecordListEntry> entries;
    entries.reserve(records.size());
    for (const TranscriptionRecord& record : records) {
        entries.append(TranscriptionRecordListEntry::of(record));
    }
    return entries;
}

// What a list shows of a record the store no longer holds: the fields it
// keeps itself.
TranscriptionRecord recordOf(const TranscriptionRecordListEntry& entry) {
    // The text and the other fields the entry lacks stay at their defaults.
    TranscriptionRecord record;
    record.id = entry.id;
    record.createdAt = QDateTime::fromMSecsSinceEpoch(entry.createdAtMSecs, QTimeZone::utc());
    record.duration = entry.duration;
    record.wordCount = entry.wordCount;
    record.isFavorite = entry.isFavorite;
    return record;
}

} // namespace

// The records read whole, the oldest read dropped first once full.
class TranscriptionRecordList::Cache {
public:
    explicit Cache(ReadListed readListed) : readListed_(std::move(readListed)) {}

    // The pointer leads into the hash and may dangle after the next keep(), so callers copy the
    // record at once.
    const TranscriptionRecord* find(const QUuid& id) const {
        const auto found = records_.constFind(id);
        return found == records_.cend() ? nullptr : &*found;
    }
    // order_ names each cached id once, in the order of first arrival. A record already held is
    // overwritten without a new place in that order, so replacing it does not make it stay longer.
    // With 2048 held, one new id drops the front one.
    void keep(const TranscriptionRecord& record) {
        if (!records_.contains(record.id)) {
            while (records_.size() >= qsizetype(cachedRecords) && !order_.empty()) {
                records_.remove(order_.front());
                order_.pop_front();
            }
            order_.push_back(record.id);
        }
        records_.insert(record.id, record);
    }
    void read(const QList<QUuid>& ids) {
        // A list made without a reader ends here, and at() then serves what is cached or the
        // entry's fields.
        if (!readListed_ || ids.isEmpty()) {
            return;
        }
        for (const TranscriptionRecord& record : readListed_(ids)) {
            keep(record);
        }
    }

private:
    ReadListed readListed_;
    QHash<QUuid, TranscriptionRecord> records_;
    std::deque<QUuid> order_;
};

TranscriptionRecordList::TranscriptionRecordList()
    : cache_(std::make_shared<Cache>(ReadListed())) {}

TranscriptionRecordList::TranscriptionRecordList(QList<TranscriptionRecordListEntry> entries,
                                                 ReadListed readListed)
    : entries_(std::move(entries)), cache_(std::make_shared<Cache>(std::move(readListed))) {}

TranscriptionRecordList::TranscriptionRecordList(const QList<TranscriptionRecord>& records,
                                                 ReadListed readListed)
    : TranscriptionRecordList(entriesOf(records), std::move(readListed)) {
    // Stops at the cache's capacity: keeping more would drop the first records again, the ones at
    // the head of the list.
    for (const TranscriptionRecord& record :
         records.first(std::min<qsizetype>(records.size(), qsizetype(cachedRecords)))) {
        cache_->keep(listingFormOf(record));
    }
}

// A linear search through the entries, which reads nothing from the store.
qsizetype TranscriptionRecordList::indexOf(const QUuid& id) const {
    const auto found =
        std::find_if(entries_.begin(), entries_.end(),
                     [&id](const TranscriptionRecordListEntry& entry) { return entry.id == id; });
    return found == entries_.end() ? -1 : qsizetype(found - entries_.begin());
}

TranscriptionRecord TranscriptionRecordList::at(qsizetype position) const {
    const TranscriptionRecordListEntry& wanted = entry(position);
    if (const TranscriptionRecord* cached = cache_->find(wanted.id)) {
        return *cached;
    }
    // Blocks are aligned to multiples of 64: position 130 reads 128 to 191, or 128 to 149 in a
    // list of 150. Neighbours asked for next are then already cached.
    const qsizetype start = position - position % blockSize;
    const qsizetype end = std::min(start + blockSize, size());
    QList<QUuid> missing;
    for (qsizetype neighbour = start; neighbour < end; ++neighbour) {
        if (!cache_->find(entry(neighbour).id)) {
            missing.append(entry(neighbour).id);
        }
    }
    try {
        cache_->read(missing);
    } catch (const PlatformError& error) {
        // The views ask while they draw: a store that cannot be read now
        // shows the fields the list holds, and is asked again next time.
        // Nothing read this way is ever written back (edits and exports
        // read the complete record from the store).
        qCWarning(recordListLog) << "The library could not read records to show:"
                                 << error.description();
    }
    // Looked up again, because the store may have left the record out or the read may have failed.
    const TranscriptionRecord* read = cache_->find(wanted.id);
    return read ? *read : recordOf(wanted);
}

// count must not exceed size(), as at() does not check its position.
QList<TranscriptionRecord> TranscriptionRecordList::first(qsizetype count) const {
    QList<TranscriptionRecord> records;
    records.reserve(count);
    for (qsizetype position = 0; position < count; ++position) {
        records.append(at(position));
    }
    return records;
}

QList<TranscriptionRecord> TranscriptionRecordList::toList() const {
    return first(size());
}

void TranscriptionRecordList::insert(qsizetype position, const TranscriptionRecord& record) {
    // Entry and cached record are both made from the listing form, whatever form the caller
    // passes.
    const TranscriptionRecord listed = listingFormOf(record);
    entries_.insert(position, TranscriptionRecordListEntry::of(listed));
    cache_->keep(listed);
}

void TranscriptionRecordList::replace(qsizetype position, const TranscriptionRecord& record) {
    const TranscriptionRecord listed = listingFormOf(record);
    entries_[position] = TranscriptionRecordListEntry::of(listed);
    cache_->keep(listed);
}

qsizetype TranscriptionRecordList::removeIf(
    const std::function<bool(const TranscriptionRecordListEntry&)>& remove) {
    // The removed records stay in the shared cache until pushed out; this list no longer reaches
    // them, since at() starts from the entries.
    return entries_.removeIf(remove);
}

bool operator==(const TranscriptionRecordList& list, const QList<TranscriptionRecord>& records) {
    // Compared first because each at() below may read from the store.
    if (list.size() != records.size()) {
        return false;
    }
    for (qsizetype position = 0; position < records.size(); ++position) {
        if (list.at(position) != records[position]) {
            return false;
        }
    }
    return true;
}

} // namespace velmora
