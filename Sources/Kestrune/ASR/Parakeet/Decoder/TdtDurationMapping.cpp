/*
 * Looks up a duration bin in the given list after a bounds check: bin 1 of {0, 2, 4} gives 2, and
 * bin 3 throws.
 */
#include "TdtDurationMapping.h"

#include "Kestrune/Shared/Errors/ASRError.h"

#include <string>

namespace kestrune::TdtDurationMapping {

int mapDurationBin(int bin, std::span<const int> durationBins) {
    if (bin < 0 || static_cast<std::size_t>(bin) >= durationBins.size()) {
        throw ASRError::processingFailed("Duration bin index out of range: " + std::to_string(bin));
    }
    return durationBins[static_cast<std::size_t>(bin)];
}

} // namespace kestrune::TdtDurationMapping
