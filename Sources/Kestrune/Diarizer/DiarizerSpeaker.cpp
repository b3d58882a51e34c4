/*
 * Keeps one speaker's name, slot and two segment lists behind a single mutex. Getters return
 * copies, while the modify methods hand the live field to a callback that runs with the lock held.
 * The private pop helpers take no lock themselves and rely on the caller holding it. Combined
 * queries read both lists under one lock, so their result describes a single moment.
 */
#include "DiarizerSpeaker.h"

#include <utility>

namespace kestrune {
namespace {

float speechSeconds(const std::vector<DiarizerSegment>& segments) {
    float total = 0.0f;
    for (const DiarizerSegment& segment : segments) {
        total += segment.frameDurationSeconds * static_cast<float>(segment.length());
    }
    return total;
}

// Sums in integers, so unlike the seconds the total has no rounding.
std::int64_t speechFrames(const std::vector<DiarizerSegment>& segments) {
    std::int64_t total = 0;
    for (const DiarizerSegment& segment : segments) {
        total += segment.length();
    }
    return total;
}

} // namespace

DiarizerSpeaker::DiarizerSpeaker(int index, std::optional<std::string> name)
    : DiarizerSpeaker(Uuid::random(), index, std::move(name)) {}

DiarizerSpeaker::DiarizerSpeaker(const Uuid& id, int index, std::optional<std::string> name)
    : id_(id), name_(std::move(name)), index_(index) {}

// A snapshot carries no id, so the copy gets a fresh one and is a distinct speaker from the one
// that was saved.
DiarizerSpeaker::DiarizerSpeaker(const Snapshot& snapshot)
    : id_(Uuid::random())
    , name_(snapshot.name)
    , index_(snapshot.index)
    , finalizedSegments_(snapshot.finalizedSegments)
    , tentativeSegments_(snapshot.tentativeSegments) {}

std::optional<std::string> DiarizerSpeaker::name() const {
    const std::lock_guard lock(mutex_);
    return name_;
}

void DiarizerSpeaker::setName(std::optional<std::string> name) {
    const std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

void DiarizerSpeaker::modifyName(const std::function<void(std::optional<std::string>&)>& change) {
    const std::lock_guard lock(mutex_);
    // The mutex is not recursive, so the callback must not call a locking method of this same
    // speaker. The reference it receives must not be kept after it returns.
    change(name_);
}

int DiarizerSpeaker::index() const {
    const std::lock_guard lock(mutex_);
    return index_;
}

void DiarizerSpeaker::setIndex(int index) {
    const std::lock_guard lock(mutex_);
    index_ = index;
}

void DiarizerSpeaker::modifyIndex(const std::function<void(int&)>& change) {
    const std::lock_guard lock(mutex_);
    change(index_);
}

std::vector<DiarizerSegment> DiarizerSpeaker::finalizedSegments() const {
    const std::lock_guard lock(mutex_);
    // The copy is made before the lock is released, so later changes to the speaker do not reach
    // the caller's list.
    return finalizedSegments_;
}

void DiarizerSpeaker::setFinalizedSegments(std::vector<DiarizerSegment> segments) {
    const std::lock_guard lock(mutex_);
    finalizedSegments_ = std::move(segments);
}

void DiarizerSpeaker::modifyFinalizedSegments(
    const std::function<void(std::vector<DiarizerSegment>&)>& change) {
    const std::lock_guard lock(mutex_);
    // The callback edits the list in place, which makes a read followed by a write one step for
    // other threads.
    change(finalizedSegments_);
}

std::vector<DiarizerSegment> DiarizerSpeaker::tentativeSegments() const {
    const std::lock_guard lock(mutex_);
    return tentativeSegments_;
}

void DiarizerSpeaker::setTentativeSegments(std::vector<DiarizerSegment> segments) {
    const std::lock_guard lock(mutex_);
    tentativeSegments_ = std::move(segments);
}

void DiarizerSpeaker::modifyTentativeSegments(
    const std::function<void(std::vector<DiarizerSegment>&)>& change) {
    const std::lock_guard lock(mutex_);
    change(tentativeSegments_);
}

std::string DiarizerSpeaker::description() const {
    const std::lock_guard lock(mutex_);
    // An unnamed speaker in slot 2 reads "Speaker 2"; the text follows the slot when it is
    // reassigned.
    return name_ ? *name_ : "Speaker " + std::to_string(index_);
}

bool DiarizerSpeaker::hasSegments() const {
    const std::lock_guard lock(mutex_);
    return !finalizedSegments_.empty() || !tentativeSegments_.empty();
}

std::size_t DiarizerSpeaker::segmentCount() const {
    const std::lock_guard lock(mutex_);
    // Both sizes are read under one lock. Adding the results of the two public counters could miss
    // or double segments if finalize() ran between the calls.
    return tentativeSegments_.size() + finalizedSegments_.size();
}

std::size_t DiarizerSpeaker::finalizedSegmentCount() const {
    const std::lock_guard lock(mutex_);
    return finalizedSegments_.size();
}

std::size_t DiarizerSpeaker::tentativeSegmentCount() const {
    const std::lock_guard lock(mutex_);
    return tentativeSegments_.size();
}

std::optional<DiarizerSegment> DiarizerSpeaker::lastSegment() const {
    const std::lock_guard lock(mutex_);
    // Looks at the lists in the same order as popLast(), so both pick the same segment while
    // nothing changes in between.
    if (!tentativeSegments_.empty()) {
        return tentativeSegments_.back();
    }
    if (!finalizedSegments_.empty()) {
        return finalizedSegments_.back();
    }
    return std::nullopt;
}

float DiarizerSpeaker::speechDuration() const {
    const std::lock_guard lock(mutex_);
    return speechSeconds(finalizedSegments_) + speechSeconds(tentativeSegments_);
}

float DiarizerSpeaker::finalizedSpeechDuration() const {
    const std::lock_guard lock(mutex_);
    return speechSeconds(finalizedSegments_);
}

float DiarizerSpeaker::tentativeSpeechDuration() const {
    const std::lock_guard lock(mutex_);
    return speechSeconds(tentativeSegments_);
}

std::int64_t DiarizerSpeaker::numSpeechFrames() const {
    const std::lock_guard lock(mutex_);
    return speechFrames(finalizedSegments_) + speechFrames(tentativeSegments_);
}

std::int64_t DiarizerSpeaker::numFinalizedSpeechFrames() const {
    const std::lock_guard lock(mutex_);
    return speechFrames(finalizedSegments_);
}

std::int64_t DiarizerSpeaker::numTentativeSpeechFrames() const {
    const std::lock_guard lock(mutex_);
    return speechFrames(tentativeSegments_);
}

void DiarizerSpeaker::rename(std::optional<std::string> name) {
    const std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

void DiarizerSpeaker::reassign(int slot) {
    const std::lock_guard lock(mutex_);
    index_ = slot;
}

void DiarizerSpeaker::finalize() {
    const std::lock_guard lock(mutex_);
    // The copy has to come before the clear. Finalized segments already present stay in front, and
    // nothing is sorted or merged.
    finalizedSegments_.insert(finalizedSegments_.end(), tentativeSegments_.begin(),
                              tentativeSegments_.end());
    tentativeSegments_.clear();
}

void DiarizerSpeaker::reset() {
    const std::lock_guard lock(mutex_);
    // Only the lists are emptied; name, slot and id survive, so a timeline can reuse the speaker.
    finalizedSegments_.clear();
    tentativeSegments_.clear();
}

void DiarizerSpeaker::rollback(const Snapshot& snapshot, bool keepingName) {
    const std::lock_guard lock(mutex_);
    // All fields are replaced under one lock, so no reader sees the new slot with the old
    // segments. The id stays as it is.
    index_ = snapshot.index;
    finalizedSegments_ = snapshot.finalizedSegments;
    tentativeSegments_ = snapshot.tentativeSegments;
    if (!keepingName) {
        name_ = snapshot.name;
    }
}

DiarizerSpeaker::Snapshot DiarizerSpeaker::takeSnapshot() const {
    const std::lock_guard lock(mutex_);
    return Snapshot{name_, index_, finalizedSegments_, tentativeSegments_};
}

void DiarizerSpeaker::clearTentative(bool keepingCapacity) {
    const std::lock_guard lock(mutex_);
    // Clearing keeps the allocation for the next tentative segments; swapping with an empty
    // temporary gives the memory back.
    if (keepingCapacity) {
        tentativeSegments_.clear();
    } else {
        std::vector<DiarizerSegment>().swap(tentativeSegments_);
    }
}

void DiarizerSpeaker::appendTentative(const DiarizerSegment& segment) {
    const std::lock_guard lock(mutex_);
    tentativeSegments_.push_back(segment);
}

void DiarizerSpeaker::appendFinalized(const DiarizerSegment& segment) {
    const std::lock_guard lock(mutex_);
    finalizedSegments_.push_back(segment);
}

void DiarizerSpeaker::append(const DiarizerSegment& segment) {
    const std::lock_guard lock(mutex_);
    (segment.isFinalized ? finalizedSegments_ : tentativeSegments_).push_back(segment);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastTentative() {
    const std::lock_guard lock(mutex_);
    return popBack(tentativeSegments_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastFinalized() {
    const std::lock_guard lock(mutex_);
    return popBack(finalizedSegments_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLast(bool fromFinalized) {
    const std::lock_guard lock(mutex_);
    return popBack(fromFinalized ? finalizedSegments_ : tentativeSegments_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLast() {
    const std::lock_guard lock(mutex_);
    // Choosing the list and popping from it share one lock, so the list cannot run empty between
    // the two.
    return popBack(popLastListLocked());
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastIf(const SegmentPredicate& predicate) {
    const std::lock_guard lock(mutex_);
    std::vector<DiarizerSegment>& segments = popLastListLocked();
    // The empty check has to come first, because back() on an empty vector is undefined. Holding
    // the lock across test and removal ensures the segment removed is the one the predicate saw.
    if (segments.empty() || !predicate(segments.back())) {
        return std::nullopt;
    }
    return popBack(segments);
}

// Expects the lock to be held. The last element is moved out before pop_back() destroys it.
std::optional<DiarizerSegment> DiarizerSpeaker::popBack(std::vector<DiarizerSegment>& segments) {
    if (segments.empty()) {
        return std::nullopt;
    }
    DiarizerSegment last = std::move(segments.back());
    segments.pop_back();
    return last;
}

// Expects the lock to be held for as long as the reference is used. The finalized list may itself
// be empty, so callers must handle that.
std::vector<DiarizerSegment>& DiarizerSpeaker::popLastListLocked() {
    return tentativeSegments_.empty() ? finalizedSegments_ : tentativeSegments_;
}

} // namespace kestrune
