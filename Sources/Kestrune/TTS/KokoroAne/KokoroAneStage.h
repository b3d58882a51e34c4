#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// The Kokoro model's seven stages, in chain order.
enum class KokoroAneStage {
    albert,
    postAlbert,
    alignment,
    prosody,
    noise,
    vocoder,
    tail,
};

inline constexpr std::array allKokoroAneStages{
    KokoroAneStage::albert,  KokoroAneStage::postAlbert, KokoroAneStage::alignment,
    KokoroAneStage::prosody, KokoroAneStage::noise,      KokoroAneStage::vocoder,
    KokoroAneStage::tail,
};

// The case name ("postAlbert"); error messages name a stage by it.
std::string_view toRawValue(KokoroAneStage stage);
std::optional<KokoroAneStage> kokoroAneStageFromRawValue(std::string_view rawValue);

// The stage's compiled model folder ("KokoroPostAlbert.mlmodelc").
std::string_view bundleName(KokoroAneStage stage);

} // namespace kestrune
