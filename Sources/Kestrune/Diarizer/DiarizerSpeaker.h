#pragma once

#include "DiarizerSegment.h"
#include "Kestrune/Shared/Uuid.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One speaker slot of a diarizer timeline: its display name, its slot and
// its finalized and tentative segment lists. Every operation runs entirely
// under the speaker's own lock (id needs none), so any thread may read or
// change a speaker. Code holding the lock never calls into a timeline.
// Operations are virtual so a caller can extend a speaker.
class DiarizerSpeaker {
public:
    struct Snapshot {
        std::optional<std::string> name;
        int index = 0;
        std::vector<DiarizerSegment> finalizedSegments;
        std::vector<DiarizerSegment> tentativeSegments;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    using SegmentPredicate = std::function<bool(const DiarizerSegment&)>;

    explicit DiarizerSpeaker(int index, std::optional<std::string> name = std::nullopt);
    DiarizerSpeaker(const Uuid& id, int index, std::optional<std::string> name);
    // A speaker with a new id and the snapshot's name, slot and lists.
    explicit DiarizerSpeaker(const Snapshot& snapshot);
    virtual ~DiarizerSpeaker() = default;

    DiarizerSpeaker(const DiarizerSpeaker&) = delete;
    DiarizerSpeaker& operator=(const DiarizerSpeaker&) = delete;

    const Uuid& id() const noexcept { return id_; }

    virtual std::optional<std::string> name() const;
    virtual void setName(std::optional<std::string> name);
    // Changes the name in place; change runs under the lock.
    virtual void modifyName(const std::function<void(std::optional<std::string>&)>& change);

    virtual int index() const;
    virtual void setIndex(int index);
    virtual void modifyIndex(const std::function<void(int&)>& change);

    virtual std::vector<DiarizerSegment> finalizedSegments() const;
    virtual void setFinalizedSegments(std::vector<DiarizerSegment> segments);
    virtual void
    modifyFinalizedSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change);

    virtual std::vector<DiarizerSegment> tentativeSegments() const;
    virtual void setTentativeSegments(std::vector<DiarizerSegment> segments);
    virtual void
    modifyTentativeSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change);

    // The name, or "Speaker " followed by the slot.
    virtual std::string description() const;
    virtual bool hasSegments() const;
    virtual std::size_t segmentCount() const;
    virtual std::size_t finalizedSegmentCount() const;
    virtual std::size_t tentativeSegmentCount() const;
    // The last tentative segment, else the last finalized one.
    virtual std::optional<DiarizerSegment> lastSegment() const;
    virtual float speechDuration() const;
    virtual float finalizedSpeechDuration() const;
    virtual float tentativeSpeechDuration() const;
    virtual std::int64_t numSpeechFrames() const;
    virtual std::int64_t numFinalizedSpeechFrames() const;
    virtual std::int64_t numTentativeSpeechFrames() const;

    virtual void rename(std::optional<std::string> name);
    virtual void reassign(int slot);
    // Moves the tentative segments, unchanged, to the end of the finalized list.
    virtual void finalize();
    virtual void reset();
    virtual void rollback(const Snapshot& snapshot, bool keepingName);
    virtual Snapshot takeSnapshot() const;
    virtual void clearTentative(bool keepingCapacity);
    virtual void appendTentative(const DiarizerSegment& segment);
    virtual void appendFinalized(const DiarizerSegment& segment);
    // Into the finalized list when the segment is finalized, else the tentative one.
    virtual void append(const DiarizerSegment& segment);
    virtual std::optional<DiarizerSegment> popLastTentative();
    virtual std::optional<DiarizerSegment> popLastFinalized();
    virtual std::optional<DiarizerSegment> popLast(bool fromFinalized);
    // The last tentative segment, else the last finalized one.
    virtual std::optional<DiarizerSegment> popLast();
    // Removes what popLast() would remove only when the predicate accepts it.
    // The predicate runs under the lock; its exception passes on with
    // nothing removed.
    virtual std::optional<DiarizerSegment> popLastIf(const SegmentPredicate& predicate);

private:
    static std::optional<DiarizerSegment> popBack(std::vector<DiarizerSegment>& segments);
    std::vector<DiarizerSegment>& popLastListLocked();

    mutable std::mutex mutex_;
    const Uuid id_;
    std::optional<std::string> name_;
    int index_;
    std::vector<DiarizerSegment> finalizedSegments_;
    std::vector<DiarizerSegment> tentativeSegments_;
};

} // namespace kestrune
