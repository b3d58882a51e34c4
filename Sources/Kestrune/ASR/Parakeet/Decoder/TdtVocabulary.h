#pragma once

#include <string>
#include <unordered_map>

namespace kestrune {

// Token texts of a Parakeet vocabulary, by token id.
using TdtVocabulary = std::unordered_map<int, std::string>;

} // namespace kestrune
