#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kestrune {

// The token texts of a Parakeet model set by token id, exactly as the
// vocabulary file writes them.
using ParakeetVocabulary = std::unordered_map<std::int64_t, std::string>;

} // namespace kestrune
