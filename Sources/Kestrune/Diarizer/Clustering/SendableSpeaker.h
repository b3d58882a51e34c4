#pragma once

#include "Kestrune/Shared/Time/WallClock.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

struct Speaker;

// An immutable, flat copy of a speaker for handing to other threads, with a
// numeric id. Equal when id and name are equal; the hash covers the id only.
class SendableSpeaker {
public:
    using TimePoint = WallClock::TimePoint;

    SendableSpeaker(std::int64_t id, std::string name, float duration,
                    std::vector<float> mainEmbedding, TimePoint createdAt, TimePoint updatedAt);
    // The speaker's id read as a signed decimal ("+7" and "07" are 7); an id
    // that does not read so becomes the non-negative hash of its text.
    explicit SendableSpeaker(const Speaker& speaker);

    std::int64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    float duration() const { return duration_; }
    const std::vector<float>& mainEmbedding() const { return mainEmbedding_; }
    TimePoint createdAt() const { return createdAt_; }
    TimePoint updatedAt() const { return updatedAt_; }

    // The name, or "Speaker #" and the id when the name is empty.
    std::string label() const;

    friend bool operator==(const SendableSpeaker& left, const SendableSpeaker& right) {
        return left.id_ == right.id_ && left.name_ == right.name_;
    }

private:
    std::int64_t id_;
    std::string name_;
    float duration_;
    std::vector<float> mainEmbedding_;
    TimePoint createdAt_;
    TimePoint updatedAt_;
};

} // namespace kestrune

template <>
struct std::hash<kestrune::SendableSpeaker> {
    std::size_t operator()(const kestrune::SendableSpeaker& speaker) const noexcept {
        return std::hash<std::int64_t>()(speaker.id());
    }
};
