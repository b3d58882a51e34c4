#pragma once

#include "VelmoraCore/Providers/AIProvider.h"

#include <QString>

#include <optional>

namespace velmora {

// How a meeting is summarised: the language model to ask, if any, and the
// meeting template's hints.
struct MeetingSummarizationConfiguration {
    // None: no language model, the heuristics decide.
    std::optional<AIProvider> provider{};
    // None: the provider's default model.
    std::optional<QString> model{};
    std::optional<QString> apiKey{};
    // The template's summary prompt hints.
    std::optional<QString> templateHints{};

    bool operator==(const MeetingSummarizationConfiguration&) const = default;
};

} // namespace velmora
