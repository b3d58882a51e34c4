#pragma once

#include "Velmora/Views/KeyboardShortcutCommandRegistry.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutAction.h"

#include <QList>

#include <functional>

class QWidget;

namespace velmora {

class HistoryShortcutStore;
class KeyboardShortcutCommandAction;

// The three Library chords of the Transcripts workspace: focus the search
// field, copy the selected record, delete the selected record. Each is the
// user's chord for its action, else the built-in one; inside a text field
// the field's own Ctrl+C and Delete come first.
struct HistoryKeyboardCommands {
    HistoryShortcutStore& historyShortcutStore;
    std::function<void()> onSearchFocus;
    std::function<void()> onCopySelected;
    std::function<void()> onDeleteSelected;

    KeyboardShortcutCommandRegistry<HistoryShortcutAction> historyCommandRegistry() const;
    // Hidden actions on `host`, rebound whenever the store changes.
    QList<KeyboardShortcutCommandAction*> body(QWidget& host) const;
};

} // namespace velmora
