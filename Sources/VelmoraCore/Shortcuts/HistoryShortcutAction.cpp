/*
 * Gives the Library shortcut actions their stored names, titles and help texts. The name links an
 * action to its saved chord, so renaming one would leave chords saved under the old name
 * unmatched; titles and help texts are display wording and can change freely.
 */
#include "HistoryShortcutAction.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(HistoryShortcutAction action) {
    switch (action) {
    case HistoryShortcutAction::focusSearch:
        return QStringLiteral("focusSearch");
    case HistoryShortcutAction::copySelected:
        return QStringLiteral("copySelected");
    case HistoryShortcutAction::deleteSelected:
        return QStringLiteral("deleteSelected");
    }
    // The switch has no default label, which lets the compiler warn about an enumerator left out;
    // reaching this point with a value outside the enum is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

std::optional<HistoryShortcutAction> historyShortcutActionFromRawValue(const QString& rawValue) {
    // Candidates come from allHistoryShortcutActions, so a new action has to be listed there to be
    // read back.
    return enumFromRawValue(allHistoryShortcutActions, rawValue);
}

QString title(HistoryShortcutAction action) {
    switch (action) {
    case HistoryShortcutAction::focusSearch:
        return QStringLiteral("Focus search");
    case HistoryShortcutAction::copySelected:
        return QStringLiteral("Copy selected record");
    case HistoryShortcutAction::deleteSelected:
        return QStringLiteral("Delete selected record");
    }
    Q_UNREACHABLE();
    return {};
}

QString helpText(HistoryShortcutAction action) {
    switch (action) {
    case HistoryShortcutAction::focusSearch:
        return QStringLiteral("Focus Library search immediately.");
    case HistoryShortcutAction::copySelected:
        return QStringLiteral("Copy the selected transcription to clipboard.");
    case HistoryShortcutAction::deleteSelected:
        return QStringLiteral("Delete the selected transcription.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
