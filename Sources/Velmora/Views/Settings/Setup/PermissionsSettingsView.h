#pragma once

#include "Velmora/Services/Desktop/DesktopActions.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Text/Insertion/PasteIntoOtherApps.h"

#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;

namespace velmora {

class PermissionRow;
class VLLabel;
class PermissionsManager;

// The permissions page: whether the running copy keeps its permissions
// across updates, the state of the microphone, Accessibility and Input
// Monitoring with their request and settings actions, Screen Recording for
// live meetings (or why live meetings are unavailable), a refresh of every
// state, and where the running program lives, with buttons that show it,
// and a preferred installed copy elsewhere, in the file manager.
class PermissionsSettingsView : public QWidget {
    Q_OBJECT

public:
    static inline const QString stabilityHelp =
        QStringLiteral("Linux grants these checks to every program in your session, so a build "
                       "folder and an installed copy see the same permission states.");

    struct Environment {
        // The permissions and the clock must be handed in.
        PermissionsManager* permissions = nullptr;
        // The running program when none; built when the page is made.
        std::optional<AppInstallContext> installContext{};
        AppDistributionChannel channel = AppDistributionTarget::channel;
        // Shows files in the file manager; required.
        std::shared_ptr<const DesktopActions> desktop{};
        ContinuousClock* clock = nullptr;
        // How dictated text reaches other applications; no row without it.
        std::function<PasteIntoOtherApps::Status()> pasteIntoOtherApps{};
        std::function<void()> allowAskingToTypeAgain{};
    };

    explicit PermissionsSettingsView(Environment environment, QWidget* parent = nullptr);

    const AppInstallContext& installContext() const { return installContext_; }
    // The running copy, standardised.
    QString activeBundlePath() const;
    // The preferred installed copy when it exists and is not the running
    // copy, as found when the page was made.
    const std::optional<QString>& alternateStableInstallPath() const {
        return alternateStableInstallPath_;
    }

    void revealActiveApp() const;
    void revealStableInstall() const;

    PermissionRow& microphoneRow() const { return *microphone_; }
    PermissionRow& accessibilityRow() const { return *accessibility_; }
    PermissionRow& inputMonitoringRow() const { return *inputMonitoring_; }
    // None when live capture is unsupported.
    PermissionRow* screenRecordingRow() const { return screenRecording_; }
    // None without the delivery's state.
    QWidget* pasteIntoOtherAppsRow() const { return pasteRow_; }

private:
    QWidget* buildStabilitySection();
    QWidget* buildPasteIntoOtherAppsRow();
    void showPasteIntoOtherApps();
    QWidget* buildPermissionsSection();
    QWidget* buildLiveMeetingsSection();
    QWidget* buildActionsSection();
    QWidget* buildInstallPathSection();
    void connectPermissions();

    PermissionsManager& permissions_;
    const AppInstallContext installContext_;
    const AppDistributionChannel channel_;
    const std::shared_ptr<const DesktopActions> desktop_;
    ContinuousClock& clock_;
    std::optional<QString> alternateStableInstallPath_;
    const std::function<PasteIntoOtherApps::Status()> pasteIntoOtherApps_;
    const std::function<void()> allowAskingToTypeAgain_;
    QWidget* pasteRow_ = nullptr;
    VLLabel* pasteValue_ = nullptr;
    VLLabel* pasteDetail_ = nullptr;
    QPushButton* askAgain_ = nullptr;

    PermissionRow* microphone_ = nullptr;
    PermissionRow* accessibility_ = nullptr;
    PermissionRow* inputMonitoring_ = nullptr;
    PermissionRow* screenRecording_ = nullptr;
};

} // namespace velmora
