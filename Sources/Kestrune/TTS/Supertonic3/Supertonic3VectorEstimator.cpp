/*
 * Derives the download variant's name from the model kind and its quantization.
 */
#include "Supertonic3VectorEstimator.h"

namespace kestrune {

std::optional<std::string> Supertonic3VectorEstimator::downloadVariant() const {
    switch (kind_) {
    case Kind::dynamic:
        // The dereference relies on the factories: dynamic() and aneBucketed() both set a
        // quantization.
        return "dyn-" + std::string(toRawValue(*quantization_));
    case Kind::aneBucketed:
        return "ane-" + std::string(toRawValue(*quantization_));
    case Kind::fp16Dynamic:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kestrune
