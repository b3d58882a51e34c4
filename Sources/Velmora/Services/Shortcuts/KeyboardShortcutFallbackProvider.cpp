#include "KeyboardShortcutFallbackProvider.h"

namespace velmora {

QKeySequence fallbackKeyboardShortcut(WorkspaceShortcutAction action) {
    switch (action) {
    case WorkspaceShortcutAction::home:
        return QKeySequence(Qt::CTRL | Qt::Key_1);
    case WorkspaceShortcutAction::meetings:
        return QKeySequence(Qt::CTRL | Qt::Key_2);
    case WorkspaceShortcutAction::history:
        return QKeySequence(Qt::CTRL | Qt::Key_3);
    case WorkspaceShortcutAction::setup:
        return QKeySequence(Qt::CTRL | Qt::Key_4);
    case WorkspaceShortcutAction::audioSources:
        return QKeySequence(Qt::CTRL | Qt::Key_5);
    }
    Q_UNREACHABLE();
    return {};
}

QKeySequence fallbackKeyboardShortcut(HistoryShortcutAction action) {
    switch (action) {
    case HistoryShortcutAction::focusSearch:
        return QKeySequence(Qt::CTRL | Qt::Key_F);
    case HistoryShortcutAction::copySelected:
        return QKeySequence(Qt::CTRL | Qt::Key_C);
    case HistoryShortcutAction::deleteSelected:
        return QKeySequence(Qt::Key_Backspace);
    }
    Q_UNREACHABLE();
    return {};
}

QKeySequence fallbackKeyboardShortcut(InterfaceShortcutAction action) {
    switch (action) {
    case InterfaceShortcutAction::openSettings:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case InterfaceShortcutAction::copyLatestTranscription:
        return QKeySequence(Qt::CTRL | Qt::Key_C);
    case InterfaceShortcutAction::saveEditedHistoryRecord:
        return QKeySequence(Qt::CTRL | Qt::Key_Return);
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
