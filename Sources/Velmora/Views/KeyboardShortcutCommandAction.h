#pragma once

#include <QAction>
#include <QKeySequence>

#include <functional>

namespace velmora {

class ShortcutStore;

// The action that carries one in-app command's chord on the widget it
// serves: it answers while the keyboard focus is in that widget or one of
// its children, so the chord leaves with the widget. The chord is asked for
// again at every rebind(), so a chord changed in its store binds at once.
//
// A chord with Backspace as its key also answers to Delete, as Linux users
// expect of a "Delete" command. Two commands with one chord in the same
// place are ambiguous and neither runs; the clash is logged once per chord
// and host.
class KeyboardShortcutCommandAction : public QAction {
    Q_OBJECT

public:
    KeyboardShortcutCommandAction(std::function<QKeySequence()> resolveShortcut,
                                  std::function<void()> handler, QObject* parent);

    // Binds the chord resolveShortcut gives now.
    void rebind();
    // The key sequences bound for a chord: the chord, and for Backspace also
    // Delete with the same modifiers.
    static QList<QKeySequence> boundSequences(const QKeySequence& shortcut);
    // Rebinds `actions` whenever `store` changes a chord, for as long as
    // `context` lives; actions deleted meanwhile are skipped.
    static void rebindWhenShortcutsChange(ShortcutStore& store, QObject& context,
                                          const QList<KeyboardShortcutCommandAction*>& actions);

protected:
    bool event(QEvent* event) override;

private:
    void reportAmbiguity(const QKeySequence& chord);

    const std::function<QKeySequence()> resolveShortcut_;
};

} // namespace velmora
