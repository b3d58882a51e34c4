/*
 * Turns three callbacks into keyboard actions on a host widget. historyCommandRegistry pairs each
 * action with its callback and spoken label, and body combines that registry with the chords
 * looked up in the store. The store is held by reference and must outlive this struct.
 */
#include "HistoryKeyboardCommands.h"

#include "Velmora/Views/KeyboardShortcutCommandList.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"

#include <QWidget>

namespace velmora {

KeyboardShortcutCommandRegistry<HistoryShortcutAction>
HistoryKeyboardCommands::historyCommandRegistry() const {
    KeyboardShortcutCommandRegistry<HistoryShortcutAction> registry;
    registry.commands = {
        {HistoryShortcutAction::focusSearch, onSearchFocus},
        {HistoryShortcutAction::copySelected, onCopySelected},
        {HistoryShortcutAction::deleteSelected, onDeleteSelected},
    };
    registry.accessibilityLabel = [](HistoryShortcutAction action) {
        switch (action) {
        case HistoryShortcutAction::focusSearch:
            return QStringLiteral("Focus search");
        case HistoryShortcutAction::copySelected:
            return QStringLiteral("Copy selected record");
        case HistoryShortcutAction::deleteSelected:
            return QStringLiteral("Delete selected record");
        }
        // Reached only by a value outside the three cases; a new action needs its own case above,
        // and an entry in the commands.
        return QString();
    };
    registry.isHidden = true;
    return registry;
}

QList<KeyboardShortcutCommandAction*> HistoryKeyboardCommands::body(QWidget& host) const {
    HistoryShortcutStore& store = historyShortcutStore;
    const KeyboardShortcutCommandList<HistoryShortcutAction> list(
        historyCommandRegistry(),
        [&store](HistoryShortcutAction action) { return store.shortcut(action); });
    const QList<KeyboardShortcutCommandAction*> actions = list.body(host);
    // Rebinding works on the actions just created, so it has to follow list.body.
    KeyboardShortcutCommandAction::rebindWhenShortcutsChange(store, host, actions);
    return actions;
}

} // namespace velmora
