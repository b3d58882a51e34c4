// Moving observations between speakers and figures over the whole database.

#include "Kestrune/Shared/Text/FloatText.h"
#include "SpeakerManager.h"

#include <algorithm>
#include <utility>

namespace kestrune {

// Both speakers and the segment are looked up before anything changes, so a false result means
// that both histories are untouched.
bool SpeakerManager::reassignSegment(Uuid segmentId, const std::string& sourceId,
                                     const std::string& targetId) {
    const auto source = speakers_.find(sourceId);
    const auto target = speakers_.find(targetId);
    if (source == speakers_.end() || target == speakers_.end()) {
        logger_.warning("One or both speakers not found: from=" + sourceId + ", to=" + targetId);
        return false;
    }
    // Moving an observation within one speaker would only duplicate it.
    if (source == target) {
        return false;
    }
    std::vector<RawEmbedding>& sourceHistory = source->second.rawEmbeddings;
    // Takes the first entry with this id; any further entry with the same id stays with the
    // source.
    const auto found = std::ranges::find(sourceHistory, segmentId, &RawEmbedding::segmentId);
    if (found == sourceHistory.end()) {
        logger_.warning("Segment " + segmentId.text() + " not found in speaker " + sourceId);
        return false;
    }
    // The observation is copied out first, since erasing shifts later entries into its place and
    // invalidates `found`.
    RawEmbedding moved = *found;
    sourceHistory.erase(found);
    // No length limit is applied to the target's history here.
    target->second.rawEmbeddings.push_back(std::move(moved));
    logger_.info("Reassigned segment " + segmentId.text() + " from " + sourceId + " to " +
                 targetId);
    return true;
}

std::vector<std::string> SpeakerManager::getCurrentSpeakerNames() const {
    return speakerIds();
}

SpeakerManager::GlobalSpeakerStats SpeakerManager::getGlobalSpeakerStats() const {
    // Leaving early gives all-zero figures and avoids dividing by zero speakers below.
    if (speakers_.empty()) {
        return {};
    }
    GlobalSpeakerStats stats;
    stats.totalSpeakers = static_cast<std::int64_t>(speakers_.size());
    // Update counts are summed as a floating value: decoded records may hold
    // any count, and a sum of those must not overflow.
    double updateSum = 0;
    for (const auto& entry : speakers_) {
        const Speaker& speaker = entry.second;
        stats.totalDuration += speaker.duration;
        updateSum += static_cast<double>(speaker.updateCount);
        if (!speaker.rawEmbeddings.empty()) {
            ++stats.speakersWithHistory;
        }
    }
    // Two speakers with 4 and 8 updates give 12 / 2 / 10 = 0.6.
    const float confidence =
        static_cast<float>(updateSum) / static_cast<float>(stats.totalSpeakers) / 10;
    // Only the returned figure is capped. With 30 and 10 updates the result is 1, while the log
    // line shows the uncapped 2.00.
    stats.averageConfidence = std::min(confidence, 1.0f);
    logger_.info("Global stats - Speakers: " + std::to_string(stats.totalSpeakers) +
                 ", Duration: " + FloatText::fixed(stats.totalDuration, 1) +
                 "s, Avg confidence: " + FloatText::fixed(confidence, 2) +
                 ", With history: " + std::to_string(stats.speakersWithHistory));
    return stats;
}

} // namespace kestrune
