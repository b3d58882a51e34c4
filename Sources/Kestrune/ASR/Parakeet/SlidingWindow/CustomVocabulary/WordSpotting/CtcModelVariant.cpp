/*
 * Maps each model variant to its raw name, display text and hub repository, and derives the cache
 * folder name from that repository.
 */
#include "CtcModelVariant.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

std::string_view toRawValue(CtcModelVariant variant) {
    switch (variant) {
    case CtcModelVariant::ctc110m:
        return "ctc110m";
    case CtcModelVariant::ctc06b:
        return "ctc06b";
    }
    // Reached only by a value outside the enumerators, such as one from a cast; displayName and
    // repo likewise fall back to ctc110m.
    return "ctc110m";
}

std::optional<CtcModelVariant> ctcModelVariantFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allCtcModelVariants, rawValue);
}

std::string_view displayName(CtcModelVariant variant) {
    switch (variant) {
    case CtcModelVariant::ctc110m:
        return "Parakeet CTC 110M (hybrid)";
    case CtcModelVariant::ctc06b:
        return "Parakeet CTC 0.6B (pure)";
    }
    return "Parakeet CTC 110M (hybrid)";
}

Repo repo(CtcModelVariant variant) {
    return variant == CtcModelVariant::ctc06b ? Repo::parakeetCtc06b : Repo::parakeetCtc110m;
}

std::string cacheFolderName(CtcModelVariant variant) {
    return folderName(repo(variant));
}

} // namespace kestrune
