#pragma once

#include "Supertonic3Quantization.h"

#include <optional>
#include <string>

namespace kestrune {

// Which vector-estimator model the model store loads: one quantized model
// for any latent length, three quantized fixed-length models (latent
// lengths 128, 256 and 512), or one half-precision model for any length.
class Supertonic3VectorEstimator {
public:
    enum class Kind {
        dynamic,
        aneBucketed,
        fp16Dynamic,
    };

    static constexpr Supertonic3VectorEstimator dynamic(Supertonic3Quantization quantization) {
        return {Kind::dynamic, quantization};
    }
    static constexpr Supertonic3VectorEstimator aneBucketed(Supertonic3Quantization quantization) {
        return {Kind::aneBucketed, quantization};
    }
    static constexpr Supertonic3VectorEstimator fp16Dynamic() {
        return {Kind::fp16Dynamic, std::nullopt};
    }
    // aneBucketed(int4).
    static constexpr Supertonic3VectorEstimator defaultValue() {
        return aneBucketed(Supertonic3Quantization::int4);
    }

    Kind kind() const { return kind_; }
    // Nothing for fp16Dynamic.
    std::optional<Supertonic3Quantization> quantization() const { return quantization_; }

    // The repository variant to download: "dyn-int8", "ane-int4", ...;
    // nothing for fp16Dynamic.
    std::optional<std::string> downloadVariant() const;

    // Same kind and, where there is one, same quantization.
    friend bool operator==(const Supertonic3VectorEstimator&,
                           const Supertonic3VectorEstimator&) = default;

private:
    constexpr Supertonic3VectorEstimator(Kind kind,
                                         std::optional<Supertonic3Quantization> quantization)
        : kind_(kind), quantization_(quantization) {}

    Kind kind_;
    std::optional<Supertonic3Quantization> quantization_;
};

} // namespace kestrune
