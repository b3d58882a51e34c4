#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelDescription.h"

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// The output names of the Mimi audio decoder: its [1, 1, 1920] audio, and
// for each streaming-state input the output that carries that state's next
// value.
struct PocketTtsMimiKeys {
    class DiscoveryError : public std::runtime_error {
    public:
        enum class Case {
            unmatchedStateInput,
            missingAudioOutput,
        };

        static DiscoveryError unmatchedStateInput(const std::string& name,
                                                  const std::vector<std::int64_t>& shape);
        static DiscoveryError missingAudioOutput();

        Case errorCase() const noexcept { return case_; }

    private:
        DiscoveryError(Case errorCase, const std::string& text);

        Case case_;
    };

    struct StatePair {
        std::string input;
        std::string output;

        friend bool operator==(const StatePair&, const StatePair&) = default;
    };

    // The order in which state inputs are matched to outputs.
    static constexpr std::array<std::string_view, 24> canonicalStateOrder{
        "upsample_partial", "attn0_cache",      "attn0_offset",     "attn1_cache",
        "attn1_offset",     "conv0_prev",       "conv0_first",      "convtr0_partial",
        "res0_conv0_prev",  "res0_conv0_first", "res0_conv1_prev",  "res0_conv1_first",
        "convtr1_partial",  "res1_conv0_prev",  "res1_conv0_first", "res1_conv1_prev",
        "res1_conv1_first", "convtr2_partial",  "res2_conv0_prev",  "res2_conv0_first",
        "res2_conv1_prev",  "res2_conv1_first", "conv_final_prev",  "conv_final_first",
    };

    std::string audioOutput;
    // In canonical state order.
    std::vector<StatePair> stateMapping;
    // Every input but "latent", by name.
    std::map<std::string, std::vector<std::int64_t>> stateShapes;

    // An output named like a state input carries it; the other state inputs
    // take the outputs of their shape in (trailing number, name) order.
    static PocketTtsMimiKeys discover(const ml::MLModel& model);
    static PocketTtsMimiKeys discover(const ml::MLModelDescription& description);

    friend bool operator==(const PocketTtsMimiKeys&, const PocketTtsMimiKeys&) = default;
};

} // namespace kestrune
