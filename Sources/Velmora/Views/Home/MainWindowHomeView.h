#pragma once

#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyStartKeys.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class AppState;
class HomeCapabilitiesStrip;
class HotkeyRoadStatus;
class HomeEmptyResultCard;
class HomeHeroCard;
class HomeLastFailureCard;
class HomeLastResultSection;
class HomeModeControlCard;
class HomeModeGuide;
class HomeSmartPreviewCard;
class HomeStatisticsCard;
class ModeManager;
class HomeReadinessPanel;
class HomeRecordButton;
class HomeStatusBadge;
class PermissionsManager;
class TranscriptionHistoryManager;
class UserDefaultsStore;
class VLAnimatedVisibility;
class WhisperModelManager;

// The Dictation workspace: one scrolling column, as wide as the workspace
// allows, with the header (title, the Audio Devices shortcut, the status
// badge) over the hero card, which holds the record button while dictation
// is ready and otherwise the readiness panel with its fixes; then the active
// mode, the mode guide, the capabilities, the last result (or an empty
// card) with the Smart mode's preview, and the Library's statistics.
// Redraws from the published state of the application, the permissions,
// the models, the modes, the Library and the settings.
class MainWindowHomeView : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        AppState& appState;
        WhisperModelManager& modelManager;
        PermissionsManager& permissions;
        TranscriptionHistoryManager& history;
        ModeManager& modeManager;
        AppInstallContext installContext;
        // The settings the hotkey's text comes from.
        std::shared_ptr<UserDefaultsStore> defaults;
        NavigationEnvironment navigation;
        // Starts or stops dictation as the shell decides.
        std::function<void()> onRecord;
        std::function<void()> onResumeRecording;
        ContinuousClock& clock;
        bool reduceMotion = false;
        // Shows files in the file manager; required.
        std::shared_ptr<const DesktopActions> desktop{};
        // Where an installed copy lives.
        QString installedAppPath = AppBranding::installedApplicationsBundlePath();
        // The road the global hotkey takes; the stored hotkey is named as on
        // X11 without one.
        std::shared_ptr<HotkeyRoadStatus> hotkeyRoad{};
    };

    explicit MainWindowHomeView(Environment environment, QWidget* parent = nullptr);
    ~MainWindowHomeView() override;

    // Reads every published value again and redraws.
    void refresh();

    WorkspaceReadiness workspaceReadiness() const;
    // Shows the installed copy in the file manager, or the running build
    // when no copy is installed.
    void revealInstalledApp();
    // Shows the running build in the file manager.
    void revealCurrentBuild();

    double columnWidth() const;
    QScrollArea& scrollArea() const { return *scroll_; }
    HomeStatusBadge& statusBadge() const { return *badge_; }
    HomeHeroCard& heroCard() const { return *hero_; }
    HomeRecordButton& recordButton() const { return *recordButton_; }
    HomeReadinessPanel& readinessPanel() const { return *panel_; }
    QPushButton& audioDevicesButton() const { return *audioDevices_; }
    HomeModeControlCard& modeControlCard() const { return *modeCard_; }
    HomeModeGuide& modeGuide() const { return *modeGuide_; }
    HomeCapabilitiesStrip& capabilitiesStrip() const { return *capabilities_; }
    HomeEmptyResultCard& emptyResultCard() const { return *emptyCard_; }
    HomeLastResultSection& lastResultSection() const { return *lastResult_; }
    HomeSmartPreviewCard& smartPreviewCard() const { return *smartCard_; }
    HomeLastFailureCard& lastFailureCard() const { return *lastFailure_; }
    HomeStatisticsCard& statisticsCard() const { return *statistics_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Takes in a model file put into the models folder meanwhile.
    void showEvent(QShowEvent* event) override;

private:
    void buildColumn();
    QWidget* buildHeader();
    QWidget* buildHeroCard();
    QWidget* buildLastFailureCard();
    void buildLowerSections();
    void refreshHero();
    void refreshLastFailure();
    void refreshModes();
    void refreshResults();
    void refreshStatistics();
    // Lets a section enter or leave; before the home is first drawn, at once.
    void present(VLAnimatedVisibility& section, bool presented) const;
    void connectSources();
    void applyWidth(double availableWidth);
    void recordPressed();
    // The keys that start a recording on this desktop; none where the
    // compositor must bind the hotkey first.
    HotkeyStartKeys startKeys() const;

    Environment environment_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPushButton* audioDevices_ = nullptr;
    HomeStatusBadge* badge_ = nullptr;
    HomeHeroCard* hero_ = nullptr;
    HomeLastFailureCard* lastFailure_ = nullptr;
    HomeRecordButton* recordButton_ = nullptr;
    HomeReadinessPanel* panel_ = nullptr;
    HomeModeControlCard* modeCard_ = nullptr;
    HomeModeGuide* modeGuide_ = nullptr;
    HomeCapabilitiesStrip* capabilities_ = nullptr;
    HomeEmptyResultCard* emptyCard_ = nullptr;
    HomeLastResultSection* lastResult_ = nullptr;
    HomeSmartPreviewCard* smartCard_ = nullptr;
    HomeStatisticsCard* statistics_ = nullptr;
    VLAnimatedVisibility* guideTransition_ = nullptr;
    VLAnimatedVisibility* emptyCardTransition_ = nullptr;
    VLAnimatedVisibility* lastResultTransition_ = nullptr;
    VLAnimatedVisibility* smartCardTransition_ = nullptr;
    VLAnimatedVisibility* statisticsTransition_ = nullptr;
    bool animatesChanges_ = false;
};

} // namespace velmora
