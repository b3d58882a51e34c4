// The tray icon and its popover.
#include "AppDelegate.h"
#include "AppStatusItemPresentation.h"
#include "AppWindowCoordinator.h"
#include "ApplicationServices.h"
#include "TrayMenu.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Models/AppWorkspaceReadiness.h"
#include "Velmora/Views/MenuBar/MenuBarPopover.h"
#include "Velmora/Views/MenuBar/MenuBarView.h"
#include "VelmoraApp.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Presentation/MenuBarPresentationSupport.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyStartKeys.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"

#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace velmora {

// The popover starts as an empty shell and gets its view when it is first toggled open. The
// visibility update then creates the tray icon, or leaves it out, as the stored preference says.
void AppDelegate::setupMenuBar() {
    popover_ = std::make_unique<MenuBarPopover>();
    updateMenuBarVisibility();
}

// The popover's view is built the first time it opens: an idle tray program
// lays out no text and loads no font for a view nobody has looked at.
void AppDelegate::fillPopoverOnFirstOpen() {
    // The layout's item count doubles as the "already built" flag, so a later opening returns here
    // and keeps the existing view. The caller has to make sure popover_ is not null.
    if (popover_->layout()->count() > 0) {
        return;
    }
    // The view keeps these callbacks, so they hold a QPointer, which turns null when the delegate
    // is destroyed, and not a bare this.
    const QPointer self(this);
    // Takes a plain function pointer, so an action cannot capture anything: it reaches the
    // delegate only through the reference passed to it after the null check.
    const auto ifAlive = [self](void (*action)(AppDelegate&)) {
        return [self, action] {
            if (self) {
                action(*self);
            }
        };
    };
    // Once the delegate is gone the check short-circuits and the answer is false, meaning no
    // capture.
    const std::function<bool()> ifCaptures = [self] {
        return self && self->meetingCaptures();
    };
    auto view = std::make_unique<MenuBarView>(
        appState_,
        MenuBarView::Services{
            .modelManager = modelManager_,
            .permissions = services_.permissions(),
            .modeManager = services_.modeManager(),
            .installContext = AppInstallContext::current(),
            // The shell's clock and motion setting, as its windows have them.
            .clock = clock_,
            .reduceMotion = services_.reduceMotion(),
            .hotkeyRoad = services_.desktop().hotkeyRoad,
            .revealFile = [desktop = services_.desktop().actions](
                              const std::filesystem::path& file) { desktop->revealFile(file); },
            .meetingCaptures = ifCaptures,
            .quitQuestionOwner =
                [self] { return self ? self->quitQuestionOwner() : MessageBoxOwner{}; },
        },
        MenuBarView::Actions{
            .onRecord = ifAlive([](AppDelegate& delegate) { delegate.toggleRecording(); }),
            .onResumeRecording =
                ifAlive([](AppDelegate& delegate) { delegate.appState_.resumeRecording(); }),
            .onOpenApp =
                ifAlive([](AppDelegate& delegate) { delegate.showMainWindow(std::nullopt); }),
            .onOpenAudioDevices = ifAlive([](AppDelegate& delegate) {
                delegate.showMainWindow(MainWindowTab::audioSources);
            }),
            .onOpenSettings = ifAlive([](AppDelegate& delegate) { delegate.showSettingsWindow(); }),
            .requestTermination = ifAlive([](AppDelegate& delegate) {
                // The popover closes first, so it is not left open while the termination request
                // runs.
                delegate.closePopover();
                delegate.requestTermination();
            }),
        });
    popover_->setContent(std::move(view));
}

// Brings the tray icon in line with the preference and may be called repeatedly: an existing icon
// is kept and only refreshed, a missing one is created, and an unwanted one is dropped.
void AppDelegate::updateMenuBarVisibility() {
    if (!AppPreferences(defaults_).showMenuBarIcon()) {
        // The popover is placed by the icon's geometry, so it goes before the icon does.
        // statusItemMenu_ stays, ready for the icon's return.
        closePopover();
        statusItem_.reset();
        return;
    }
    if (!statusItem_) {
        statusItem_ = std::make_unique<QSystemTrayIcon>();
        // Set before show(), because Qt expects a tray icon to have an image when it becomes
        // visible. The update at the end of this method replaces it with the image for the current
        // state.
        statusItem_->setIcon(SymbolIcon::icon(AppStatusItemPresentation::defaultSymbolName,
                                              VLColor::textPrimary(),
                                              AppStatusItemPresentation::symbolPointSize));
        connect(statusItem_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // A right click arrives as a different reason and is left to the context menu.
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick) {
                        togglePopover();
                    }
                });
        // Built once and reused, since dropping the icon does not drop the menu.
        if (!statusItemMenu_) {
            const QPointer self(this);
            statusItemMenu_ = std::make_unique<TrayMenu>(
                applicationCommands(), TrayMenu::Handlers{
                                           .openApp =
                                               [self] {
                                                   if (self) {
                                                       self->showMainWindow(std::nullopt);
                                                   }
                                               },
                                           .toggleDictation =
                                               [self] {
                                                   if (self) {
                                                       self->toggleRecording();
                                                   }
                                               },
                                       });
        }
        // QSystemTrayIcon takes no ownership of its context menu, so statusItemMenu_ has to live
        // as long as the icon uses it.
        statusItem_->setContextMenu(&statusItemMenu_->menu());
        statusItem_->show();
    }
    updateMenuBarIcon(appState_.recordingState());
}

// Does nothing without a tray icon, so a state change needs no preference check first. Nothing is
// lost by that: updateMenuBarVisibility passes in the current state when the icon comes back.
void AppDelegate::updateMenuBarIcon(const RecordingState& state) {
    if (!statusItem_) {
        return;
    }
    // Only a chord known to start a recording is named.
    const QString chord = HotkeyStartKeys::of(services_.desktop().hotkeyRoad.get(),
                                              AppPreferences::hotkeyDisplayString(*defaults_))
                              .chord.value_or(QString());
    // An unknown chord has become an empty string by now; the tool tip and the menu are both given
    // that same value.
    const AppStatusItemPresentation presentation = AppStatusItemPresentation::forState(
        state, services_.modeManager().activeMode().name, chord);
    // A presentation without a tint of its own is drawn in the primary text colour.
    statusItem_->setIcon(SymbolIcon::icon(presentation.symbolName,
                                          presentation.tint.value_or(VLColor::textPrimary()),
                                          AppStatusItemPresentation::symbolPointSize));
    statusItem_->setToolTip(presentation.toolTip);
    if (statusItemMenu_) {
        statusItemMenu_->update(state, chord);
    }
}

void AppDelegate::togglePopover() {
    if (popover_ && popover_->isVisible()) {
        closePopover();
        return;
    }
    // The frontmost application is noted before the popover shows, because an open popover could
    // itself take the front and hide where the text should go. The closing branch has already
    // returned, so closing leaves the remembered target alone.
    appState_.rememberExternalOutputTarget(
        appState_.accessibilityContextProvider().captureContext().frontmostApp);
    if (!popover_) {
        return;
    }
    fillPopoverOnFirstOpen();
    // Worked out at each opening, since readiness and the last transcription may have changed
    // since the view was built.
    popover_->setContentHeight(menuBarPopoverHeight());
    // Without a tray icon there is no geometry to place the popover by, so it stays closed.
    if (statusItem_) {
        popover_->showRelativeTo(statusItem_->geometry());
    }
}

void AppDelegate::closePopover() {
    // Covers both a popover not yet made and one already hidden, so callers can close without
    // asking first.
    if (popover_ && popover_->isVisible()) {
        popover_->close();
    }
}

double AppDelegate::menuBarPopoverHeight() const {
    // The second argument is true once there is a last transcription, so the height depends on
    // that as well as on readiness.
    return MenuBarPresentationSupport::popoverHeight(menuBarWorkspaceReadiness(),
                                                     !appState_.lastTranscription().isEmpty());
}

WorkspaceReadiness AppDelegate::menuBarWorkspaceReadiness() const {
    return AppWorkspaceReadiness::evaluate({
        .appState = appState_,
        .modelManager = modelManager_,
        .permissions = services_.permissions(),
        .history = appState_.historyManager(),
        .installContext = AppInstallContext::current(),
    });
}

} // namespace velmora
