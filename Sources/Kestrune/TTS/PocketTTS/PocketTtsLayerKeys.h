#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelDescription.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {

// The output names of a PocketTTS transformer model: one attention cache
// and one cache position per layer (element i for layer i), and for the
// flow-LM step also its hidden state and end-of-speech logit. The CPU
// placement's models use fixed names with separate key and value caches
// (aneKeys); the others are found by their declared shapes (discover).
struct PocketTtsLayerKeys {
    enum class ModelKind {
        // The conditioning model: no hidden state or end-of-speech output.
        cond,
        // The flow-LM step model.
        flowLM,
    };

    // A model whose outputs do not fit the layer count or kind.
    class DiscoveryError : public std::runtime_error {
    public:
        enum class Case {
            shapeMismatch,
            positionMismatch,
            missingFlowLMOutputs,
        };

        static DiscoveryError shapeMismatch(const std::string& modelName,
                                            std::int64_t expectedLayers, std::int64_t actualCaches);
        static DiscoveryError positionMismatch(const std::string& modelName,
                                               std::int64_t cacheCount, std::int64_t positionCount);
        static DiscoveryError missingFlowLMOutputs(const std::string& modelName,
                                                   bool hasTransformer, bool hasEos);

        Case errorCase() const noexcept { return case_; }

    private:
        DiscoveryError(Case errorCase, const std::string& text);

        Case case_;
    };

    // Stacked key/value caches, or the key caches in the fixed layout.
    std::vector<std::string> cacheKeys;
    // The value caches; only in the fixed layout.
    std::optional<std::vector<std::string>> vCacheKeys;
    std::vector<std::string> positionKeys;
    std::optional<std::string> transformerOut;
    std::optional<std::string> eosLogit;

    // Finds the keys among the model's outputs by shape: [2, 1, 512, 16, 64]
    // caches ordered by layer, [1] positions ordered by trailing number,
    // [1, 1, 1024] hidden state, [1, 1, 1] end-of-speech logit. `modelName`
    // only names the model in errors.
    static PocketTtsLayerKeys discover(const ml::MLModel& model, ModelKind kind,
                                       std::int64_t expectedLayers, const std::string& modelName);
    static PocketTtsLayerKeys discover(const ml::MLModelDescription& description, ModelKind kind,
                                       std::int64_t expectedLayers, const std::string& modelName);

    // The fixed names "new_k_cache<i>", "new_v_cache<i>", "new_position<i>",
    // and for the flow-LM step "transformer_out" and "is_eos".
    static PocketTtsLayerKeys aneKeys(std::int64_t layers, ModelKind kind);

    // The decimal number the name ends with ("position12" gives 12).
    static std::optional<std::int64_t> trailingNumber(const std::string& name);

    // Sorts names by (trailing number, name), names without a number last.
    static void sortByTrailingNumber(std::vector<std::string>& names);

    friend bool operator==(const PocketTtsLayerKeys&, const PocketTtsLayerKeys&) = default;
};

} // namespace kestrune
