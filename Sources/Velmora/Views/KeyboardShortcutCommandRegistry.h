#pragma once

#include "KeyboardShortcutCommand.h"

#include <QList>
#include <QString>

#include <functional>

namespace velmora {

// The commands a feature declares, each action at most once, in display
// order, with the texts that name them. KeyboardShortcutCommandList binds
// their chords.
template <typename Action>
struct KeyboardShortcutCommandRegistry {
    QList<KeyboardShortcutCommand<Action>> commands;
    std::function<QString(Action)> accessibilityLabel;
    // Every command is untitled unless a feature gives titles.
    std::function<QString(Action)> label = [](Action) {
        return QString();
    };
    bool isHidden = false;
};

} // namespace velmora
