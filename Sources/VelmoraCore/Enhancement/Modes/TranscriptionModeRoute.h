#pragma once

namespace velmora {

// The path a finished transcript takes.
struct TranscriptionModeRoute {
    enum class Kind {
        // Optional language-model rewrite, then output.
        standard,
        // The transcript is a spoken command for the agent.
        agent,
        // The transcript is an instruction applied to the selected text.
        command,
    };

    Kind kind = Kind::standard;
    // Standard path only: rewrite with a language model first.
    bool shouldEnhance = false;
    // Standard path only: paste into the focused application rather than
    // copy.
    bool autoPaste = false;

    bool operator==(const TranscriptionModeRoute&) const = default;

    static TranscriptionModeRoute standard(bool shouldEnhance, bool autoPaste);
    static TranscriptionModeRoute agent();
    static TranscriptionModeRoute command();
};

} // namespace velmora
