#pragma once

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionTarget.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// The settings' selected tab, remembered across launches under
// "lastSelectedSettingsTab", and the section a caller asked the settings to
// scroll to. Main thread only.
class SettingsWindowNavigationModel final : public QObject {
    Q_OBJECT

public:
    static inline const QString lastSelectedSettingsTabKey =
        QStringLiteral("lastSelectedSettingsTab");

    // Restores the stored tab; selectedTab when nothing, or no settings tab's
    // raw value, is stored. Writes nothing; no section is requested.
    explicit SettingsWindowNavigationModel(SettingsWindowTab selectedTab,
                                           std::shared_ptr<UserDefaultsStore> defaults,
                                           QObject* parent = nullptr);

    SettingsWindowTab selectedTab() const { return selectedTab_; }
    std::optional<SettingsWindowSectionTarget> requestedSectionTarget() const {
        return requestedSectionTarget_;
    }
    // The Whisper model whose row the local models section is asked to
    // scroll to and mark; none unless showModelRow asked for one.
    const std::optional<QString>& requestedModelRowId() const { return requestedModelRowId_; }

    // Selects the tab, replaces the section request (a call without a target
    // cancels one still pending) and stores the tab.
    void show(SettingsWindowTab tab,
              std::optional<SettingsWindowSectionTarget> sectionTarget = std::nullopt);
    // show(voiceSetup) without a section.
    void showPrimaryLandingTab();
    // Selects the tab and stores it; a section (or model row) still asked
    // for on that tab stays asked for, one on another tab is cancelled. For
    // presenting a tab whose request may have been made just before.
    void showKeepingRequest(SettingsWindowTab tab);
    // Selects voiceSetup and asks for the local models section, at the row
    // of the model with this id; announced even when the same row was asked
    // for before.
    void showModelRow(const QString& modelId);
    // Called once the view has scrolled to target: drops the request when it
    // is still the pending one, so a newer request survives.
    void clearRequestedSectionTarget(SettingsWindowSectionTarget target);

Q_SIGNALS:
    void selectedTabChanged(velmora::SettingsWindowTab selectedTab);
    void requestedSectionTargetChanged();

private:
    void selectTab(SettingsWindowTab tab);
    void setRequestedSectionTarget(std::optional<SettingsWindowSectionTarget> target);

    const std::shared_ptr<UserDefaultsStore> defaults_;
    SettingsWindowTab selectedTab_;
    std::optional<SettingsWindowSectionTarget> requestedSectionTarget_;
    std::optional<QString> requestedModelRowId_;
};

} // namespace velmora
