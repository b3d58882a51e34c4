#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoadKind.h"
#include "VelmoraCore/Contracts/Insertion/SyntheticKeystroke.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"

#include <optional>

namespace velmora {

// What became of a paste once it settled: what was done, rather than what
// was decided. Either the paste plan itself, its keystroke sent, or a copy
// with the reason the text stayed on the clipboard instead.
struct TextInsertionOutcome {
    TextInsertionPlan plan;
    // For a paste: the road that carried its keystroke; none when the
    // service's fixed keystroke handlers sent it.
    std::optional<KeystrokeRoadKind> road;
    // For a paste: the keystroke that pasted.
    SyntheticKeystroke keystroke = SyntheticKeystroke::controlV;

    bool pasted() const { return plan.asPaste() != nullptr; }

    bool operator==(const TextInsertionOutcome&) const = default;
};

} // namespace velmora
