/*
 * Maintains a speaker's main embedding from a history of observations. Adding, removing and
 * merging change the history first and then recompute the main embedding as its normalised mean;
 * an update also blends the new observation in afterwards. That blend lives only in the main
 * embedding, so the next recomputation replaces it. Reading from JSON bypasses all this and
 * restores the saved values directly.
 */
#include "Speaker.h"

#include "EmbeddingMath.h"
#include "Kestrune/Diarizer/Offline/Core/VDSPOperations.h"
#include "Kestrune/Shared/JsonFields.h"
#include "SendableSpeaker.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace kestrune {

namespace {

// The comparison is strict, and false for a NaN sum. For example, (0.05, 0.05) sums to 0.005 and
// is rejected, while (0.2, 0) sums to 0.04 and passes.
bool isAboveEnergyFloor(const std::vector<float>& embedding) {
    return EmbeddingMath::sumOfSquares(embedding) > Speaker::energyFloor;
}

} // namespace

Speaker::Speaker(std::optional<std::string> id, std::optional<std::string> name,
                 const std::vector<float>& currentEmbedding, float duration,
                 std::optional<TimePoint> createdAt, std::optional<TimePoint> updatedAt,
                 bool isPermanent, const WallClock& clock)
    : currentEmbedding(VDSPOperations::l2Normalize(currentEmbedding))
    , duration(duration)
    , isPermanent(isPermanent) {
    const TimePoint now = clock.now();
    // The id is settled first because an absent name copies it.
    this->id = id ? std::move(*id) : Uuid::random().text();
    this->name = name ? std::move(*name) : this->id;
    this->createdAt = createdAt.value_or(now);
    this->updatedAt = updatedAt.value_or(now);
}

void Speaker::updateMainEmbedding(float duration, const std::vector<float>& embedding,
                                  Uuid segmentId, float alpha, const WallClock& clock) {
    if (!isAboveEnergyFloor(embedding)) {
        return;
    }
    const std::vector<float> normalized = VDSPOperations::l2Normalize(embedding);
    // This already recomputes the main embedding with the new observation in the mean, so the
    // blend below starts from that mean and not from the earlier value.
    addRawEmbedding(RawEmbedding(segmentId, normalized, clock.now()), clock);
    // With alpha 0.9 and a history of (1, 0), adding (0, 1) gives the mean (0.707, 0.707), the
    // blend (0.636, 0.736) and finally about (0.654, 0.757). A differing length skips the blend,
    // yet duration and count still grow.
    if (!currentEmbedding.empty() && currentEmbedding.size() == normalized.size()) {
        std::vector<float> blended(currentEmbedding.size());
        for (std::size_t index = 0; index < blended.size(); ++index) {
            blended[index] = alpha * currentEmbedding[index] + (1 - alpha) * normalized[index];
        }
        currentEmbedding = VDSPOperations::l2Normalize(blended);
    }
    this->duration += duration;
    updatedAt = clock.now();
    updateCount += 1;
}

void Speaker::addRawEmbedding(const RawEmbedding& raw, const WallClock& clock) {
    if (!isAboveEnergyFloor(raw.embedding)) {
        return;
    }
    // Room is made before appending, so a full history goes from 50 to 49 and back to 50.
    if (rawEmbeddings.size() >= historyLimit) {
        rawEmbeddings.erase(rawEmbeddings.begin());
    }
    rawEmbeddings.push_back(raw);
    recalculateMainEmbedding(clock);
}

std::optional<RawEmbedding> Speaker::removeRawEmbedding(Uuid segmentId, const WallClock& clock) {
    const auto found = std::ranges::find(rawEmbeddings, segmentId, &RawEmbedding::segmentId);
    if (found == rawEmbeddings.end()) {
        return std::nullopt;
    }
    // Copied before the erase, which invalidates the iterator.
    RawEmbedding removed = *found;
    rawEmbeddings.erase(found);
    // Removing the only entry leaves no mean, so the main embedding and updatedAt then keep their
    // values.
    recalculateMainEmbedding(clock);
    return removed;
}

void Speaker::recalculateMainEmbedding(const WallClock& clock) {
    const std::optional<std::vector<float>> mean = EmbeddingMath::meanOfFirstLength(
        rawEmbeddings,
        [](const RawEmbedding& raw) -> const std::vector<float>& { return raw.embedding; });
    if (!mean) {
        return;
    }
    currentEmbedding = VDSPOperations::l2Normalize(*mean);
    updatedAt = clock.now();
}

void Speaker::mergeWith(const Speaker& other, const std::optional<std::string>& keepName,
                        const WallClock& clock) {
    rawEmbeddings.insert(rawEmbeddings.end(), other.rawEmbeddings.begin(),
                         other.rawEmbeddings.end());
    if (rawEmbeddings.size() > historyLimit) {
        // Newest first, so cutting the tail drops the oldest: 40 and 30 entries join to 70, and 20
        // go. Entries with equal timestamps keep their joined order, this speaker's ahead.
        std::ranges::stable_sort(rawEmbeddings, std::ranges::greater(), &RawEmbedding::timestamp);
        rawEmbeddings.erase(rawEmbeddings.begin() + historyLimit, rawEmbeddings.end());
    }
    duration += other.duration;
    if (keepName) {
        name = *keepName;
    }
    recalculateMainEmbedding(clock);
    // Set here as well because the recomputation returns without touching it when the joined
    // history is empty.
    updatedAt = clock.now();
    updateCount += other.updateCount;
}

SendableSpeaker Speaker::toSendable() const {
    return SendableSpeaker(*this);
}

nlohmann::ordered_json Speaker::toJson() const {
    nlohmann::ordered_json history = nlohmann::ordered_json::array();
    for (const RawEmbedding& raw : rawEmbeddings) {
        history.push_back(raw.toJson());
    }
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = id;
    object["name"] = name;
    object["currentEmbedding"] = JsonFields::floatArray(currentEmbedding);
    object["duration"] = JsonFields::floatNumber(duration);
    object["createdAt"] = JsonFields::date(createdAt);
    object["updatedAt"] = JsonFields::date(updatedAt);
    object["updateCount"] = updateCount;
    object["rawEmbeddings"] = std::move(history);
    object["isPermanent"] = isPermanent;
    return object;
}

// The main embedding is not recomputed from the history, which keeps a saved blend intact, and the
// history is not cut to its limit.
Speaker Speaker::fromJson(const nlohmann::json& object) {
    Speaker speaker;
    speaker.id = JsonFields::requiredString(object, "id");
    speaker.name = JsonFields::requiredString(object, "name");
    speaker.currentEmbedding = JsonFields::requiredFloatArray(object, "currentEmbedding");
    speaker.duration = JsonFields::requiredFloat(object, "duration");
    speaker.createdAt = JsonFields::requiredDate(object, "createdAt");
    speaker.updatedAt = JsonFields::requiredDate(object, "updatedAt");
    speaker.updateCount = JsonFields::requiredInteger(object, "updateCount");
    for (const nlohmann::json& raw : JsonFields::requiredArray(object, "rawEmbeddings")) {
        speaker.rawEmbeddings.push_back(RawEmbedding::fromJson(raw));
    }
    speaker.isPermanent = JsonFields::requiredBool(object, "isPermanent");
    return speaker;
}

} // namespace kestrune
