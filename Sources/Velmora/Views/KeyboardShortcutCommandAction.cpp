/*
 * Binds an in-app command to a shortcut that is looked up again on demand. rebind() asks the
 * resolver and updates the action's sequences, at construction and whenever the store reports a
 * change. A clear press runs the handler through triggered; an ambiguous one is logged and runs
 * nothing.
 */
#include "KeyboardShortcutCommandAction.h"

#include "VelmoraCore/Shortcuts/ShortcutStore.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QShortcutEvent>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcShortcutCommands, "com.dantrel.KeyboardShortcutCommands")

constexpr const char* reportedAmbiguitiesKey = "dantrel.reportedAmbiguousChords";

} // namespace

KeyboardShortcutCommandAction::KeyboardShortcutCommandAction(
    std::function<QKeySequence()> resolveShortcut, std::function<void()> handler, QObject* parent)
    : QAction(parent), resolveShortcut_(std::move(resolveShortcut)) {
    // The shortcut works while focus is in the widget the action was added to, or in one of its
    // children.
    setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(this, &QAction::triggered, this, [handler = std::move(handler)] {
        if (handler) {
            handler();
        }
    });
    rebind();
}

void KeyboardShortcutCommandAction::rebind() {
    const QList<QKeySequence> sequences = boundSequences(resolveShortcut_());
    // Unchanged sequences are not set again, which spares Qt a new registration.
    if (sequences != shortcuts()) {
        setShortcuts(sequences);
    }
}

QList<QKeySequence> KeyboardShortcutCommandAction::boundSequences(const QKeySequence& shortcut) {
    // No shortcut means no binding; the return also keeps shortcut[0] below within range.
    if (shortcut.isEmpty()) {
        return {};
    }
    QList<QKeySequence> sequences{shortcut};
    const QKeyCombination chord = shortcut[0];
    // A single Backspace chord also answers to Delete with the same modifiers: Ctrl+Backspace adds
    // Ctrl+Delete. Sequences of several chords are left alone.
    if (shortcut.count() == 1 && chord.key() == Qt::Key_Backspace) {
        sequences.append(QKeySequence(QKeyCombination(chord.keyboardModifiers(), Qt::Key_Delete)));
    }
    return sequences;
}

bool KeyboardShortcutCommandAction::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        reportAmbiguity(static_cast<QShortcutEvent*>(event)->key());
        // Counts the event as handled, so QAction neither triggers nor prints its own warning.
        return true;
    }
    return QAction::event(event);
}

void KeyboardShortcutCommandAction::reportAmbiguity(const QKeySequence& chord) {
    // Qt hands the clashing press to each of the commands in turn; the host
    // remembers the chords already reported so the log shows each clash once.
    const QString text = chord.toString(QKeySequence::PortableText);
    QObject* host = parent() != nullptr ? parent() : this;
    QStringList reported = host->property(reportedAmbiguitiesKey).toStringList();
    if (reported.contains(text)) {
        return;
    }
    reported.append(text);
    host->setProperty(reportedAmbiguitiesKey, reported);
    qCWarning(lcShortcutCommands, "%s is bound to more than one command here; none of them runs",
              qUtf8Printable(text));
}

void KeyboardShortcutCommandAction::rebindWhenShortcutsChange(
    ShortcutStore& store, QObject& context, const QList<KeyboardShortcutCommandAction*>& actions) {
    // Guarded pointers let an action be deleted before the store changes; the connection itself
    // ends with the context.
    QList<QPointer<KeyboardShortcutCommandAction>> bound;
    for (KeyboardShortcutCommandAction* action : actions) {
        bound.append(action);
    }
    QObject::connect(&store, &ShortcutStore::shortcutsChanged, &context, [bound] {
        for (const QPointer<KeyboardShortcutCommandAction>& action : bound) {
            if (action) {
                action->rebind();
            }
        }
    });
}

} // namespace velmora
