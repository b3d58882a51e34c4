/*
 * Settles three optional speaker-count requests into one range with 1 ≤ minSpeakers ≤ maxSpeakers:
 * defaults first, then the cap at the number of embeddings, then the floor of 1, then the clamp of
 * a crossed pair.
 */
#include "SpeakerCountConstraints.h"

#include "Kestrune/Shared/Logging/AppLogger.h"

#include <algorithm>
#include <string>

namespace kestrune {

SpeakerCountConstraints SpeakerCountConstraints::resolve(std::int64_t numEmbeddings,
                                                         std::optional<std::int64_t> numSpeakers,
                                                         std::optional<std::int64_t> minSpeakers,
                                                         std::optional<std::int64_t> maxSpeakers) {
    const AppLogger logger("KMeansClustering");
    // An exact count feeds both ends, so the range collapses to it and the other two requests are
    // ignored.
    std::int64_t low = numSpeakers.value_or(minSpeakers.value_or(1));
    std::int64_t high = numSpeakers.value_or(maxSpeakers.value_or(numEmbeddings));
    low = std::min(low, numEmbeddings);
    high = std::min(high, numEmbeddings);
    // The floor comes after the cap, so zero embeddings still give the range 1 to 1.
    std::int64_t least = std::max(low, std::int64_t{1});
    const std::int64_t greatest = std::max(high, std::int64_t{1});
    if (low > greatest) {
        logger.warning("minSpeakers (" + std::to_string(least) + ") > maxSpeakers (" +
                       std::to_string(greatest) + "); clamping minSpeakers to " +
                       std::to_string(greatest));
        // With 10 embeddings, a least of 5 and a greatest of 3 end as 3 to 3, which also sets
        // numSpeakers to 3 below.
        least = greatest;
    }
    SpeakerCountConstraints result;
    result.numSpeakers = least == greatest ? std::optional(least) : std::nullopt;
    result.minSpeakers = least;
    result.maxSpeakers = greatest;
    logger.debug("Resolved constraints: numSpeakers=" +
                 (result.numSpeakers ? std::to_string(*result.numSpeakers) : std::string("nil")) +
                 ", min=" + std::to_string(least) + ", max=" + std::to_string(greatest));
    return result;
}

} // namespace kestrune
