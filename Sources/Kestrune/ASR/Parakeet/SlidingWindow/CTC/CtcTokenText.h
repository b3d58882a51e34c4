#pragma once

#include "Kestrune/Shared/Text/ParakeetVocabulary.h"

#include <cstdint>
#include <span>
#include <string>

namespace kestrune {

// The text of CTC token ids: the pieces of the ids the vocabulary holds,
// joined in order without separator (other ids are skipped), every word
// boundary "▁" turned into a space, and space separators and tabs trimmed
// from both ends. Runs of spaces inside stay.
std::string decodeCtcTokenIds(std::span<const std::int64_t> tokenIds,
                              const ParakeetVocabulary& vocabulary);

} // namespace kestrune
