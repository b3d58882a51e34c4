/*
 * Builds three permission rows and wires them to PermissionsManager, which supplies their status.
 * Each row starts from the manager's current value and then follows its change signal; a press
 * travels the other way, from the row's button through onGrant or onOpenSettings to the manager.
 * No press sets a row's status directly, so the row shows what the manager reports and not what
 * was asked for. The microphone row also tracks a restriction note, while the other two get their
 * unavailable note once, during construction.
 */
#include "OnboardingPermissionsStep.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/OnboardingPermissionRow.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Permissions/PermissionExperienceCopy.h"
#include "VelmoraCore/Permissions/PermissionRowCopy.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyStartKeys.h"

#include <QPointer>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace velmora {
namespace {

// The chord the desktop is known to bind, else the stored hotkey.
QString keyboardAccessSubtitle(const HotkeyStartKeys& keys, const QString& storedPhrase) {
    // With the chord Ctrl+Space this reads "Optional. Lets the global shortcut (Ctrl+Space) work",
    // a line break, then "outside" and the app's name. The newline is the break that the row's
    // VLSoftBreakLabel handles.
    return QStringLiteral("Optional. Lets the global shortcut (") +
           keys.chord.value_or(storedPhrase) + QStringLiteral(") work\noutside ") +
           AppBranding::displayName + QStringLiteral(".");
}

} // namespace

OnboardingPermissionsStep::OnboardingPermissionsStep(const OnboardingStepContext& context,
                                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingPermissionsStep"));
    // The environment must carry a permissions manager by now, as the rows read their first status
    // from it.
    PermissionsManager& permissions = *context.environment.permissions;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xLarge);
    column->addWidget(new OnboardingStepHeader(
        context, SonarMarkState::waking(),
        QStringLiteral("Set up what ") + AppBranding::displayName + QStringLiteral(" can do"),
        PermissionExperienceCopy::requiredVsOptionalSummary(), false, this));

    // The row callbacks live as long as the rows and may be called after the manager is gone. A
    // QPointer turns null when its object is destroyed, so the checks below make a late press do
    // nothing.
    QPointer<PermissionsManager> manager(&permissions);
    microphone_ = new OnboardingPermissionRow(
        {.icon = QStringLiteral("mic.fill"),
         .iconColor = VLColor::primary(),
         .title = QStringLiteral("Allow Microphone Access"),
         .subtitle = QStringLiteral("Required to capture audio for transcription.\nOnly used "
                                    "when dictation is active."),
         .badge = std::nullopt,
         .deniedHint = std::nullopt,
         .grantLabel = QStringLiteral("Allow"),
         .onGrant =
             [this, manager] {
                 if (manager) {
                     // The request is asynchronous and its bool result is dropped, because the row
                     // learns of a new status from microphoneStatusChanged. Giving this as the
                     // context keeps the callback from running after the step is destroyed.
                     QCoro::connect(manager->requestMicrophone(), this, [](bool) {});
                 }
             },
         .onOpenSettings =
             [manager] {
                 if (manager) {
                     manager->openMicrophoneSettings();
                 }
             }},
        permissions.microphoneStatus(), this);
    microphone_->setObjectName(QStringLiteral("microphonePermissionRow"));
    // Read once here, as soundServerMissingChanged reports later changes only.
    microphone_->setRestrictionNote(permissions.microphoneRestrictionNote());
    column->addWidget(microphone_);

    accessibility_ = new OnboardingPermissionRow(
        {.icon = QStringLiteral("accessibility"),
         .iconColor = VLColor::accent(),
         .title = PermissionExperienceCopy::accessibilityRowTitle(),
         .subtitle = PermissionExperienceCopy::accessibilityRowSubtitle(),
         .badge = PermissionExperienceCopy::accessibilityRowBadge(),
         .deniedHint = PermissionExperienceCopy::accessibilityDeniedHint(),
         .grantLabel = QStringLiteral("Open Settings"),
         .onGrant =
             [manager] {
                 if (manager) {
                     // Reached from the notDetermined status, whose button carries grantLabel. It
                     // makes the request and then opens the settings page, whereas the denied
                     // status's button, with the same wording, opens the page alone.
                     manager->requestAccessibility();
                     manager->openAccessibilitySettings();
                 }
             },
         .onOpenSettings =
             [manager] {
                 if (manager) {
                     manager->openAccessibilitySettings();
                 }
             }},
        permissions.accessibilityStatus(), this);
    accessibility_->setObjectName(QStringLiteral("accessibilityPermissionRow"));
    // No desktop asks for the X display's extensions nor has a page for
    // them: a row whose extension is missing says so, as Setup's does.
    accessibility_->setUnavailableNote(
        PermissionRowCopy::pasteAccess(context.environment.waylandSession).unavailable);
    column->addWidget(accessibility_);

    inputMonitoring_ = new OnboardingPermissionRow(
        {.icon = QStringLiteral("keyboard"),
         .iconColor = VLColor::warning(),
         .title = QStringLiteral("Allow Keyboard Access"),
         .subtitle = keyboardAccessSubtitle(
             HotkeyStartKeys::of(
                 context.environment.hotkeyRoad.get(),
                 AppPreferences::hotkeyDisplayString(context.appState.preferences().defaults())),
             AppPreferences::hotkeyDisplayPhrase(context.appState.preferences().defaults())),
         .badge = std::nullopt,
         .deniedHint = std::nullopt,
         .grantLabel = QStringLiteral("Allow"),
         .onGrant =
             [manager] {
                 if (manager) {
                     manager->requestInputMonitoring();
                 }
             },
         .onOpenSettings =
             [manager] {
                 if (manager) {
                     manager->openInputMonitoringSettings();
                 }
             }},
        permissions.inputMonitoringStatus(), this);
    inputMonitoring_->setObjectName(QStringLiteral("inputMonitoringPermissionRow"));
    // While a note is set and the permission is not granted, the row shows no button, so the
    // callbacks above cannot be reached from it.
    inputMonitoring_->setUnavailableNote(
        PermissionRowCopy::keyboardAccess(context.environment.waylandSession).unavailable);
    column->addWidget(inputMonitoring_);

    connect(&permissions, &PermissionsManager::microphoneStatusChanged, microphone_,
            &OnboardingPermissionRow::setStatus);
    // The signal serves as a prompt, and the note is read afresh from the manager. Status and note
    // arrive by separate signals, and the row comes out the same whichever lands first. With the
    // row as context, the connection ends when the row is destroyed.
    connect(&permissions, &PermissionsManager::soundServerMissingChanged, microphone_,
            [row = microphone_, manager] {
                if (manager) {
                    row->setRestrictionNote(manager->microphoneRestrictionNote());
                }
            });
    connect(&permissions, &PermissionsManager::accessibilityStatusChanged, accessibility_,
            &OnboardingPermissionRow::setStatus);
    connect(&permissions, &PermissionsManager::inputMonitoringStatusChanged, inputMonitoring_,
            &OnboardingPermissionRow::setStatus);
}

} // namespace velmora
