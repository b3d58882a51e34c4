#include "SendableSpeaker.h"

#include "Kestrune/Shared/Text/IntegerText.h"
#include "Speaker.h"

#include <functional>
#include <limits>
#include <utility>

namespace kestrune {

namespace {

// The id as a number: its signed decimal value, or else the magnitude of the
// text's hash (stable within one run), kept within the signed range.
std::int64_t numericId(const std::string& id) {
    if (const std::optional<std::int64_t> value = IntegerText::signedDecimal(id)) {
        return *value;
    }
    const auto hash = static_cast<std::uint64_t>(std::hash<std::string>()(id));
    return static_cast<std::int64_t>(
        hash & static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

} // namespace

SendableSpeaker::SendableSpeaker(std::int64_t id, std::string name, float duration,
                                 std::vector<float> mainEmbedding, TimePoint createdAt,
                                 TimePoint updatedAt)
    : id_(id)
    , name_(std::move(name))
    , duration_(duration)
    , mainEmbedding_(std::move(mainEmbedding))
    , createdAt_(createdAt)
    , updatedAt_(updatedAt) {}

SendableSpeaker::SendableSpeaker(const Speaker& speaker)
    : SendableSpeaker(numericId(speaker.id), speaker.name, speaker.duration,
                      speaker.currentEmbedding, speaker.createdAt, speaker.updatedAt) {}

std::string SendableSpeaker::label() const {
    return name_.empty() ? "Speaker #" + std::to_string(id_) : name_;
}

} // namespace kestrune
