#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kestrune {

// The energy gate of the multilingual streaming recognizer: in a run of
// quiet chunks, the first ones (up to the hangover) are still decoded, so the
// end of speech is not cut, and the rest are dropped unheard until a louder
// chunk comes. Its two settings come from the environment, read once per
// process; the rule itself is a plain function of the chunk and a counter.
class NemotronEnergyGate {
public:
    static constexpr const char* thresholdVariable = "KESTRUNE_VAD_RMS_THRESHOLD";
    static constexpr const char* hangoverVariable = "KESTRUNE_VAD_HANGOVER_CHUNKS";
    static constexpr std::int64_t defaultHangoverChunks = 2;

    enum class Verdict {
        process,
        drop,
    };

    // The threshold a setting gives: the whole text read as a float in the C
    // locale's syntax (no leading blank, nothing trailing), taken when it is
    // above 0 and below 1; anything else, and no setting, turns the gate
    // off (0).
    static float parseVadRmsThreshold(std::optional<std::string_view> setting);
    // The hangover a setting gives: a base-10 integer (one optional sign,
    // then digits only) above 0; anything else, and no setting, gives 2.
    static std::int64_t parseVadHangoverChunks(std::optional<std::string_view> setting);

    // The settings of this process, parsed from the environment on first
    // use and fixed from then on.
    static float vadRmsThreshold();
    static std::int64_t vadHangoverChunks();

    // Whether a chunk is quiet: empty, or its root mean square below the
    // threshold (a chunk exactly at the threshold is not).
    static bool isLow(std::span<const float> samples, float threshold);

    // Applies the gate to one chunk: with the threshold 0 every chunk is
    // processed; a loud chunk clears the run of quiet ones; a quiet one
    // lengthens it and is dropped once the run reaches the hangover.
    static Verdict apply(std::span<const float> samples, float threshold,
                         std::int64_t hangoverChunks, std::int64_t& consecutiveLowChunks);
};

} // namespace kestrune
