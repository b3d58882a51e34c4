#pragma once

#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionTarget.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QString>

#include <optional>

namespace velmora {

// The button a recording failure offers: it leads to the place where the user
// can fix the cause.
struct RecordingRecoveryAction {
    // The button's label.
    QString title;
    SettingsWindowTab settingsTab = SettingsWindowTab::voiceSetup;
    // A section of settingsTab to scroll to.
    std::optional<SettingsWindowSectionTarget> sectionTarget;
    // A main-window workspace to show instead.
    std::optional<MainWindowTab> mainWindowTab;
    // A Whisper model whose row in the local models is scrolled to and
    // marked (with sectionTarget localModels).
    std::optional<QString> modelId{};

    bool operator==(const RecordingRecoveryAction&) const = default;
};

} // namespace velmora
