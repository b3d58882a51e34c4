#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyCommand.h"

#include <optional>
#include <string>

namespace velmora {

// `--hotkey <word>` (or `--hotkey=<word>`) among a launch's arguments: what
// a compositor's key binding runs to press, release or tap the recording
// hotkey of the running instance.
struct HotkeyCommandArgument {
    static constexpr const char* usage = "usage: dantrel --hotkey press|release|tap";
    // The exit code of a launch whose word is not one of them.
    static constexpr int usageExitCode = 2;

    // Whether the option was given at all.
    bool present = false;
    // The command its word names; none for a missing or unknown word.
    std::optional<HotkeyCommand> command;

    static HotkeyCommandArgument find(int argc, const char* const* argv);

    bool operator==(const HotkeyCommandArgument&) const = default;
};

} // namespace velmora
