/*
 * Converts a model placement to its raw string and back, the reverse lookup running over the array
 * of cases and giving an empty optional when nothing matches.
 */
#include "PocketTtsModelPlacement.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

std::string_view toRawValue(PocketTtsModelPlacement placement) {
    switch (placement) {
    case PocketTtsModelPlacement::gpu:
        return "gpu";
    case PocketTtsModelPlacement::ane:
        return "ane";
    case PocketTtsModelPlacement::aneState:
        return "ane-state";
    }
    // Reached only by a value outside the enumerators.
    return "gpu";
}

std::optional<PocketTtsModelPlacement>
pocketTtsModelPlacementFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allPocketTtsModelPlacements, rawValue);
}

} // namespace kestrune
