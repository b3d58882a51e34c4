#pragma once

#include <span>

namespace kestrune::TdtDurationMapping {

// durationBins[bin]. Throws ASRError(processingFailed) "Duration bin index
// out of range: <bin>" outside the list.
int mapDurationBin(int bin, std::span<const int> durationBins);

} // namespace kestrune::TdtDurationMapping
