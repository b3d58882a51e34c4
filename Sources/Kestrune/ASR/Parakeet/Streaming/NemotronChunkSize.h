#pragma once

#include "Kestrune/Repo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// The chunk lengths in which the English Nemotron streaming models come, each
// a model set of its own. The raw value is the chunk length in milliseconds.
enum class NemotronChunkSize : std::int64_t {
    ms2240 = 2240,
    ms1120 = 1120,
    ms560 = 560,
};

inline constexpr std::array allNemotronChunkSizes{
    NemotronChunkSize::ms2240,
    NemotronChunkSize::ms1120,
    NemotronChunkSize::ms560,
};

std::int64_t toRawValue(NemotronChunkSize chunkSize);
// Exactly 2240, 1120 or 560; nothing for any other number.
std::optional<NemotronChunkSize> nemotronChunkSizeFromRawValue(std::int64_t rawValue);

// The hub repository of the chunk size's model set.
Repo repo(NemotronChunkSize chunkSize);
// "nemotron_coreml_<raw value>ms", the set's sub-path in its repository.
std::string subdirectory(NemotronChunkSize chunkSize);

} // namespace kestrune
