/*
 * Works out what the menu bar popover offers for the current readiness: a list of buttons, how
 * they are arranged, or a download in progress. The kind of readiness state picks the branch, and
 * the permission branches build their buttons from the individual statuses. Everything is computed
 * from the arguments, so a change in any of them needs a new call.
 */
#include "MenuBarActionArea.h"

namespace velmora {
namespace {

using Action = MenuBarActionButton::Action;

// The button of a permission that is not granted: it asks while the system
// has never asked, and opens the settings pane once the user has answered.
MenuBarActionButton permissionButton(PermissionStatus status, const QString& askTitle, Action ask,
                                     Action openSettings) {
    if (status == PermissionStatus::notDetermined) {
        return {askTitle, ask, false};
    }
    // The title follows from the action: anything but the accessibility settings gets the keyboard
    // title, so a further permission would need a case of its own here.
    const QString settingsTitle = openSettings == Action::openAccessibilitySettings
                                      ? QStringLiteral("Open paste access settings")
                                      : QStringLiteral("Open keyboard access settings");
    return {settingsTitle, openSettings, false};
}

// Shared by the missing and the optional list, which differ in the two titles passed in. Those
// titles appear only while the system has not asked yet. With paste access already refused and the
// hotkey never asked for, the result is "Open paste access settings" followed by a button with
// inputMonitoringTitle.
QList<MenuBarActionButton> paneButtons(const PermissionSummary& permissions,
                                       const QString& accessibilityTitle,
                                       const QString& inputMonitoringTitle) {
    QList<MenuBarActionButton> buttons;
    if (permissions.accessibilityStatus != PermissionStatus::granted) {
        buttons.append(permissionButton(permissions.accessibilityStatus, accessibilityTitle,
                                        Action::requestAccessibility,
                                        Action::openAccessibilitySettings));
    }
    if (permissions.inputMonitoringStatus != PermissionStatus::granted) {
        buttons.append(permissionButton(permissions.inputMonitoringStatus, inputMonitoringTitle,
                                        Action::requestInputMonitoring,
                                        Action::openInputMonitoringSettings));
    }
    return buttons;
}

} // namespace

QList<MenuBarActionButton>
MenuBarActionArea::missingPermissionButtons(const PermissionSummary& permissions) {
    QList<MenuBarActionButton> buttons;
    // The microphone is handled here and not in paneButtons(), so it can appear in the missing
    // list but not in the optional one. It comes before the other two.
    if (permissions.microphoneStatus != PermissionStatus::granted) {
        buttons.append({QStringLiteral("Allow microphone"), Action::requestMicrophone, true});
    }
    buttons.append(paneButtons(permissions, QStringLiteral("Allow paste access"),
                               QStringLiteral("Allow hotkey")));
    return buttons;
}

QList<MenuBarActionButton>
MenuBarActionArea::optionalPermissionButtons(const PermissionSummary& permissions) {
    return paneButtons(permissions, QStringLiteral("Enable paste access"),
                       QStringLiteral("Enable global hotkey"));
}

MenuBarActionArea MenuBarActionArea::make(const WorkspaceReadiness& readiness,
                                          const PermissionSummary& permissions,
                                          const QString& profileName, const QString& profileModelId,
                                          const QMap<QString, double>& downloadProgress) {
    // A state whose branch sets nothing returns this default area, without buttons.
    MenuBarActionArea area;
    switch (readiness.state.kind()) {
    case WorkspaceReadiness::State::Kind::ready:
        // The recommendation decides only whether buttons are shown; which ones follows from the
        // permission statuses, so the list is still empty if both are granted.
        if (!readiness.recommendedPermissions.isEmpty()) {
            area.buttons = optionalPermissionButtons(permissions);
        }
        break;
    case WorkspaceReadiness::State::Kind::persistenceRecovery:
        area.arrangement = Arrangement::row;
        area.buttons = {{QStringLiteral("Open app"), Action::openApp, true},
                        {QStringLiteral("Settings"), Action::openSettings, false}};
        break;
    case WorkspaceReadiness::State::Kind::localModelRequired:
        // A running download is checked first and replaces the button, even for a damaged model.
        // The test is whether an entry exists, not its value: an entry of 0.0 already counts as a
        // download, and one of 0.4 gives a Download with 0.4 and no buttons.
        if (const auto progress = downloadProgress.constFind(profileModelId);
            progress != downloadProgress.constEnd()) {
            area.download =
                Download{*progress, QStringLiteral("Downloading %1...").arg(profileName)};
        } else if (readiness.engine &&
                   readiness.engine->state == DictationEngineReadiness::State::modelDamaged) {
            // Downloaded again, the model replaces its damaged file.
            area.buttons = {{readiness.engine->fixTitle(), Action::downloadModel, true}};
        } else {
            // Reached when no download is listed and the engine does not report damage, including
            // when there is no engine part at all.
            area.buttons = {
                {QStringLiteral("Download %1").arg(profileName), Action::downloadModel, true}};
        }
        break;
    case WorkspaceReadiness::State::Kind::installWarning:
        area.arrangement = Arrangement::row;
        area.buttons = {{QStringLiteral("Installed app"), Action::revealInstalledApp, true},
                        {QStringLiteral("Current build"), Action::revealCurrentBuild, false}};
        break;
    case WorkspaceReadiness::State::Kind::missingPermissions:
        // Unlike the ready state, this one can include the microphone button.
        area.buttons = missingPermissionButtons(permissions);
        break;
    case WorkspaceReadiness::State::Kind::soundServerMissing:
        // Only starting the sound server helps, which no button here does.
        break;
    }
    return area;
}

} // namespace velmora
