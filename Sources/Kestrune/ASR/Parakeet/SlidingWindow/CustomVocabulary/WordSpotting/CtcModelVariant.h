#pragma once

#include "Kestrune/Repo.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The two CTC acoustic models keyword spotting can score audio with.
enum class CtcModelVariant {
    ctc110m,
    ctc06b,
};

inline constexpr std::array<CtcModelVariant, 2> allCtcModelVariants{
    CtcModelVariant::ctc110m,
    CtcModelVariant::ctc06b,
};

// "ctc110m", "ctc06b".
std::string_view toRawValue(CtcModelVariant variant);
// Exactly one of the raw values (case-sensitive); nothing for anything else.
std::optional<CtcModelVariant> ctcModelVariantFromRawValue(std::string_view rawValue);

// "Parakeet CTC 110M (hybrid)", "Parakeet CTC 0.6B (pure)".
std::string_view displayName(CtcModelVariant variant);
// The hub repository the variant's files come from.
Repo repo(CtcModelVariant variant);
// The variant's cache folder name: the repository's folder name.
std::string cacheFolderName(CtcModelVariant variant);

} // namespace kestrune
