#pragma once

#include "Kestrune/Shared/Time/WallClock.h"
#include "Kestrune/Shared/Uuid.h"
#include "RawEmbedding.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class SendableSpeaker;

// One speaker the online diarizer knows: its main embedding, the history of
// observations the main embedding is built from, statistics and a
// permanence flag. The operations below keep the main embedding consistent
// with the history; they read the time from the clock they are given.
//
// Two speakers are equal, and hash alike, when their ids are equal.
struct Speaker {
    using TimePoint = WallClock::TimePoint;

    // Most observations the history keeps when filled through add and merge.
    static constexpr std::size_t historyLimit = 50;
    // An embedding whose sum of squares is not above this is ignored.
    static constexpr float energyFloor = 0.01f;

    std::string id;
    std::string name;
    // Unit-normalised whenever the operations below set it.
    std::vector<float> currentEmbedding;
    // Seconds of speech attributed to the speaker.
    float duration = 0;
    TimePoint createdAt;
    TimePoint updatedAt;
    std::int64_t updateCount = 1;
    std::vector<RawEmbedding> rawEmbeddings;
    // Lets the database spare the speaker; no behaviour of the record's own.
    bool isPermanent = false;

    // An absent id becomes a new random UUID's text, an absent name the id;
    // the embedding is stored unit-normalised; absent dates are one reading
    // of `clock`.
    Speaker(std::optional<std::string> id, std::optional<std::string> name,
            const std::vector<float>& currentEmbedding, float duration = 0,
            std::optional<TimePoint> createdAt = std::nullopt,
            std::optional<TimePoint> updatedAt = std::nullopt, bool isPermanent = false,
            const WallClock& clock = WallClock::system());

    // Records a new observation and blends it into the main embedding with
    // weight 1 - alpha (on top of the recomputed mean), adds `duration`,
    // touches updatedAt and counts the update. Ignored at or below the
    // energy floor.
    void updateMainEmbedding(float duration, const std::vector<float>& embedding, Uuid segmentId,
                             float alpha, const WallClock& clock = WallClock::system());

    // Appends an observation, evicting the oldest one when the history is
    // full, and recomputes the main embedding. Ignored at or below the
    // energy floor.
    void addRawEmbedding(const RawEmbedding& raw, const WallClock& clock = WallClock::system());

    // Removes the first observation of the segment and recomputes the main
    // embedding; nothing when the segment is unknown.
    std::optional<RawEmbedding> removeRawEmbedding(Uuid segmentId,
                                                   const WallClock& clock = WallClock::system());

    // The main embedding becomes the unit-normalised mean of the history
    // entries as long as the first one; nothing for an empty history.
    void recalculateMainEmbedding(const WallClock& clock = WallClock::system());

    // Absorbs `other`: the joined history (cut to the 50 newest when longer),
    // the summed duration and update count, `keepName` when given.
    void mergeWith(const Speaker& other, const std::optional<std::string>& keepName = std::nullopt,
                   const WallClock& clock = WallClock::system());

    SendableSpeaker toSendable() const;

    friend bool operator==(const Speaker& left, const Speaker& right) {
        return left.id == right.id;
    }

    // The object with the nine field names as keys, in field order; dates as
    // ISO 8601 texts in UTC with nanoseconds.
    nlohmann::ordered_json toJson() const;
    // Stores every value as read; throws nlohmann::json::exception when one
    // of the nine keys is missing or has another type or form.
    static Speaker fromJson(const nlohmann::json& object);

private:
    Speaker() = default;
};

} // namespace kestrune

template <>
struct std::hash<kestrune::Speaker> {
    std::size_t operator()(const kestrune::Speaker& speaker) const noexcept {
        return std::hash<std::string>()(speaker.id);
    }
};
