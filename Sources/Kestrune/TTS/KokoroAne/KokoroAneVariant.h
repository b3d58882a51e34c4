#pragma once

#include "Kestrune/Repo.h"

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// The Kokoro engine's language builds.
enum class KokoroAneVariant {
    english,
    mandarin,
    japanese,
};

inline constexpr std::array allKokoroAneVariants{
    KokoroAneVariant::english,
    KokoroAneVariant::mandarin,
    KokoroAneVariant::japanese,
};

// "english", "mandarin", "japanese".
std::string_view toRawValue(KokoroAneVariant variant);
// Exact, case-sensitive match of the raw values.
std::optional<KokoroAneVariant> kokoroAneVariantFromRawValue(std::string_view rawValue);

// The model repository that holds the variant.
Repo repo(KokoroAneVariant variant);
// Whether voice files lie in the variant folder's "voices/" sub-folder
// rather than directly in it.
bool useVoicesSubdir(KokoroAneVariant variant);
std::string_view defaultVoice(KokoroAneVariant variant);

} // namespace kestrune
