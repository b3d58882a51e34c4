/*
 * Gives the workspace actions their stored names, display texts and target tabs. Each switch
 * stands alone, so a new action needs a case in all of them and an entry in
 * allWorkspaceShortcutActions, which the reverse lookup searches.
 */
#include "WorkspaceShortcutAction.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

// Saved as member names in the user defaults, so these strings must stay stable even when the
// titles change.
QString toRawValue(WorkspaceShortcutAction action) {
    switch (action) {
    case WorkspaceShortcutAction::home:
        return QStringLiteral("home");
    case WorkspaceShortcutAction::audioSources:
        return QStringLiteral("audioSources");
    case WorkspaceShortcutAction::meetings:
        return QStringLiteral("meetings");
    case WorkspaceShortcutAction::history:
        return QStringLiteral("history");
    case WorkspaceShortcutAction::setup:
        return QStringLiteral("setup");
    }
    // Each enumerator returns above. A value cast from an unknown number would get here, and
    // passing Q_UNREACHABLE is undefined behaviour, so the return below is no fallback to rely on.
    Q_UNREACHABLE();
    return {};
}

std::optional<WorkspaceShortcutAction>
workspaceShortcutActionFromRawValue(const QString& rawValue) {
    // An action left out of the array could be saved through toRawValue() but not read back.
    return enumFromRawValue(allWorkspaceShortcutActions, rawValue);
}

// Display text only, and free to differ from the stored name: home shows as "Dictation" and
// history as "Transcripts".
QString title(WorkspaceShortcutAction action) {
    switch (action) {
    case WorkspaceShortcutAction::home:
        return QStringLiteral("Dictation");
    case WorkspaceShortcutAction::audioSources:
        return QStringLiteral("Audio Devices");
    case WorkspaceShortcutAction::meetings:
        return QStringLiteral("Meetings");
    case WorkspaceShortcutAction::history:
        return QStringLiteral("Transcripts");
    case WorkspaceShortcutAction::setup:
        return QStringLiteral("Setup");
    }
    Q_UNREACHABLE();
    return {};
}

QString helpText(WorkspaceShortcutAction action) {
    switch (action) {
    case WorkspaceShortcutAction::home:
        return QStringLiteral("Open live dictation.");
    case WorkspaceShortcutAction::audioSources:
        return QStringLiteral("Open Audio Devices.");
    case WorkspaceShortcutAction::meetings:
        return QStringLiteral("Open the meetings workspace.");
    case WorkspaceShortcutAction::history:
        return QStringLiteral("Open the Transcripts workspace.");
    case WorkspaceShortcutAction::setup:
        return QStringLiteral("Open app setup settings.");
    }
    Q_UNREACHABLE();
    return {};
}

// Maps case by case instead of casting, so the action enum and MainWindowTab need not share order
// or values.
MainWindowTab targetTab(WorkspaceShortcutAction action) {
    switch (action) {
    case WorkspaceShortcutAction::home:
        return MainWindowTab::home;
    case WorkspaceShortcutAction::audioSources:
        return MainWindowTab::audioSources;
    case WorkspaceShortcutAction::meetings:
        return MainWindowTab::meetings;
    case WorkspaceShortcutAction::history:
        return MainWindowTab::history;
    case WorkspaceShortcutAction::setup:
        return MainWindowTab::setup;
    }
    Q_UNREACHABLE();
    return MainWindowTab::home;
}

} // namespace velmora
