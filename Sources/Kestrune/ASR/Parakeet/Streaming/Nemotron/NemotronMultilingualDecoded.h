#pragma once

#include <optional>
#include <string>

namespace kestrune {

// The display text of a token-id sequence and the language its first
// language tag named.
struct NemotronMultilingualDecoded {
    std::string text;
    std::optional<std::string> detectedLanguage;

    friend bool operator==(const NemotronMultilingualDecoded&,
                           const NemotronMultilingualDecoded&) = default;
};

} // namespace kestrune
