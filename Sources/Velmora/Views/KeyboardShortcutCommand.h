#pragma once

#include <functional>

namespace velmora {

// One in-app command: the action it stands for and what pressing its chord
// does. A command is identified by its action.
template <typename Action>
struct KeyboardShortcutCommand {
    Action action;
    std::function<void()> handler;
};

} // namespace velmora
