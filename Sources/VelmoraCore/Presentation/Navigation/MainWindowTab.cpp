/*
 * Converts main window tabs to and from their stored names and folds tabs into the ones the
 * sidebar shows. Reading tries the current names, and the migrating variant then accepts former
 * settings pages as setup.
 */
#include "MainWindowTab.h"

#include "VelmoraCore/Support/RawValueSupport.h"

#include <algorithm>

namespace velmora {

// These names are written to the user's defaults, so changing one makes values already stored
// under it unreadable unless a migration covers it.
QString toRawValue(MainWindowTab tab) {
    switch (tab) {
    case MainWindowTab::home:
        return QStringLiteral("home");
    case MainWindowTab::meetings:
        return QStringLiteral("meetings");
    case MainWindowTab::history:
        return QStringLiteral("history");
    case MainWindowTab::files:
        return QStringLiteral("files");
    case MainWindowTab::audioSources:
        return QStringLiteral("audioSources");
    case MainWindowTab::setup:
        return QStringLiteral("setup");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<MainWindowTab> mainWindowTabFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allMainWindowTabs, rawValue);
}

// Current names win over the legacy list. "models" gives setup, "history" gives history, and an
// unknown name gives none, leaving the fallback to the caller.
std::optional<MainWindowTab> migratedMainWindowTab(const QString& rawValue) {
    if (const std::optional<MainWindowTab> tab = mainWindowTabFromRawValue(rawValue)) {
        return tab;
    }
    // Settings pages that older versions kept among the main window's tabs.
    static const std::array<QString, 9> legacySettingsRawValues{
        QStringLiteral("general"),  QStringLiteral("transcription"), QStringLiteral("shortcuts"),
        QStringLiteral("modes"),    QStringLiteral("models"),        QStringLiteral("ai"),
        QStringLiteral("advanced"), QStringLiteral("permissions"),   QStringLiteral("about"),
    };
    if (std::find(legacySettingsRawValues.begin(), legacySettingsRawValues.end(), rawValue) !=
        legacySettingsRawValues.end()) {
        return MainWindowTab::setup;
    }
    return std::nullopt;
}

// Files has no selection of its own in the sidebar; every other tab maps to itself, so applying
// this twice changes nothing.
MainWindowTab sidebarSelectionTab(MainWindowTab tab) {
    return tab == MainWindowTab::files ? MainWindowTab::history : tab;
}

bool isSettings(MainWindowTab tab) {
    return tab == MainWindowTab::setup;
}

} // namespace velmora
