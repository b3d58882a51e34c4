#pragma once

#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionTarget.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"
#include "VelmoraCore/Presentation/RecordingRecoveryAction.h"

#include <functional>

class QWidget;

namespace velmora {

// The ways a workspace moves the main window: to another workspace, or to a
// settings page or one of its sections (which opens the workspace that holds
// it). The main
// window installs them on its content; a view reads the nearest installed
// ones from its ancestors, and a view shown where nobody installed them
// gets closures that do nothing.
struct NavigationEnvironment {
    std::function<void(MainWindowTab)> navigateToMainTab = [](MainWindowTab) {
    };
    std::function<void(SettingsWindowTab)> showSettingsTab = [](SettingsWindowTab) {
    };
    std::function<void(SettingsWindowTab, SettingsWindowSectionTarget)> showSettingsSection =
        [](SettingsWindowTab, SettingsWindowSectionTarget) {
        };
    // Dictation Settings at a Whisper model's row of the local models.
    std::function<void(const QString& modelId)> showModelRow = [](const QString&) {
    };

    // Follows a failure's recovery button: its main-window workspace when it
    // names one, otherwise its settings page, at its section when it names
    // one.
    void open(const RecordingRecoveryAction& action) const;

    // Makes the closures the environment of `root` and everything inside it.
    // An empty closure stands for one that does nothing.
    static void install(QWidget& root, const NavigationEnvironment& environment);
    // The closures installed nearest to `view` (itself or an ancestor).
    static NavigationEnvironment of(const QWidget& view);
};

} // namespace velmora
