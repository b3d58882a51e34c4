#pragma once

#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Library/TranscriptionRecordListEntry.h"

#include <QList>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>

namespace velmora {

// The library's list of records, newest first, in the listing form
// (LibraryRecordForm): every record is in it, but it holds only a few fields
// of each (TranscriptionRecordListEntry); a record as a whole is read from
// the store when asked for, a block of neighbours at once, and kept in a
// cache of bounded size that the copies of a list share. So the memory a
// list holds grows by a few dozen bytes per record. A record the store
// cannot be read for now comes with the list's own fields only (its id,
// time, duration, word count and favourite mark). Main thread only, as the
// store it reads.
class TranscriptionRecordList {
public:
    // The listing form of the records with these ids, in any order; those
    // the store no longer holds left out. Throws PlatformError.
    using ReadListed = std::function<QList<TranscriptionRecord>(const QList<QUuid>& ids)>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TranscriptionRecord;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = TranscriptionRecord;

        const_iterator() = default;
        const_iterator(const TranscriptionRecordList* list, qsizetype position)
            : list_(list), position_(position) {}
        TranscriptionRecord operator*() const { return list_->at(position_); }
        const_iterator& operator++() {
            ++position_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator previous = *this;
            ++position_;
            return previous;
        }
        const_iterator& operator--() {
            --position_;
            return *this;
        }
        const_iterator& operator+=(qsizetype step) {
            position_ += step;
            return *this;
        }
        const_iterator operator+(qsizetype step) const { return {list_, position_ + step}; }
        qsizetype operator-(const const_iterator& other) const {
            return position_ - other.position_;
        }
        bool operator==(const const_iterator& other) const { return position_ == other.position_; }

    private:
        const TranscriptionRecordList* list_ = nullptr;
        qsizetype position_ = 0;
    };
    using iterator = const_iterator;
    using value_type = TranscriptionRecord;

    // An empty list that reads nothing.
    TranscriptionRecordList();
    // The records of entries, read through readListed when needed.
    TranscriptionRecordList(QList<TranscriptionRecordListEntry> entries, ReadListed readListed);
    // Records already read whole (in the listing form): kept in the cache
    // as they are, others read through readListed.
    TranscriptionRecordList(const QList<TranscriptionRecord>& records, ReadListed readListed);

    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    const TranscriptionRecordListEntry& entry(qsizetype position) const {
        return entries_[position];
    }
    const QList<TranscriptionRecordListEntry>& entries() const { return entries_; }
    // The position of the record with id, or -1.
    qsizetype indexOf(const QUuid& id) const;

    TranscriptionRecord at(qsizetype position) const;
    TranscriptionRecord operator[](qsizetype position) const { return at(position); }
    TranscriptionRecord first() const { return at(0); }
    TranscriptionRecord last() const { return at(size() - 1); }
    TranscriptionRecord constFirst() const { return first(); }
    TranscriptionRecord constLast() const { return last(); }
    // The first count records, read whole.
    QList<TranscriptionRecord> first(qsizetype count) const;
    // Every record, read whole.
    QList<TranscriptionRecord> toList() const;
    operator QList<TranscriptionRecord>() const { return toList(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // record in the listing form at position, before the record there.
    void insert(qsizetype position, const TranscriptionRecord& record);
    // The record at position becomes record (in the listing form).
    void replace(qsizetype position, const TranscriptionRecord& record);
    // Removes the records whose entry satisfies remove; answers how many.
    qsizetype removeIf(const std::function<bool(const TranscriptionRecordListEntry&)>& remove);

    friend bool operator==(const TranscriptionRecordList& list,
                           const QList<TranscriptionRecord>& records);

private:
    class Cache;

    QList<TranscriptionRecordListEntry> entries_;
    std::shared_ptr<Cache> cache_;
};

} // namespace velmora
