#pragma once

#include "KeyboardShortcutCommand.h"
#include "KeyboardShortcutCommandAction.h"
#include "KeyboardShortcutCommandRegistry.h"
#include "Velmora/Services/Shortcuts/KeyboardShortcutFallbackProvider.h"
#include "Velmora/Services/Shortcuts/KeyboardShortcutMapping.h"
#include "VelmoraCore/Shortcuts/ModeShortcut.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QWidget>

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

namespace velmora {

// A registry with its chords looked up: each command's chord is the one the
// user configured for its action, or the action's built-in chord when none
// is configured or the configured one names no key.
template <typename Action>
requires requires(Action action) {
    { fallbackKeyboardShortcut(action) } -> std::convertible_to<QKeySequence>;
}
class KeyboardShortcutCommandList {
public:
    using Command = KeyboardShortcutCommand<Action>;
    using ShortcutLookup = std::function<std::optional<ModeShortcut>(Action)>;

    KeyboardShortcutCommandList(KeyboardShortcutCommandRegistry<Action> registry,
                                ShortcutLookup shortcutStore)
        : commands(std::move(registry.commands))
        , resolveShortcut([lookup = std::move(shortcutStore)](Action action) {
            return KeyboardShortcutMapping::keyboardShortcut(lookup(action),
                                                             fallbackKeyboardShortcut(action));
        })
        , accessibilityLabel(std::move(registry.accessibilityLabel))
        , label(std::move(registry.label))
        , isHidden(registry.isHidden) {}

    QList<Command> commands;
    std::function<QKeySequence(Action)> resolveShortcut;
    std::function<QString(Action)> accessibilityLabel;
    std::function<QString(Action)> label;
    bool isHidden = false;

    // One action per command, in order, added to `host` and owned by it. The
    // chords answer while the keyboard focus is in `host` or its children. A
    // host that draws its actions (a tool bar, a menu) shows them titled by
    // `label`; a hidden list belongs on a host that draws none. Each action
    // looks its chord up again when rebound.
    QList<KeyboardShortcutCommandAction*> body(QWidget& host) const {
        QList<KeyboardShortcutCommandAction*> actions;
        for (const Command& command : commands) {
            auto* action = new KeyboardShortcutCommandAction(
                [resolve = resolveShortcut, key = command.action] { return resolve(key); },
                command.handler, &host);
            action->setText(label(command.action));
            action->setToolTip(accessibilityLabel(command.action));
            action->setWhatsThis(accessibilityLabel(command.action));
            host.addAction(action);
            actions.append(action);
        }
        return actions;
    }
};

} // namespace velmora
