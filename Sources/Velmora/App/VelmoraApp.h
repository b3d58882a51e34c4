#pragma once

#include "Velmora/Views/KeyboardShortcutCommandRegistry.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutAction.h"

#include <QLatin1StringView>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace velmora {

class InterfaceShortcutStore;
class UpdateManager;

// The application's own commands, in the "Dantrel" menu that the main
// window's menu bar and the tray icon's context menu both carry: "Check for
// Updates..." (enabled while the update manager can check), "Settings…"
// with the chord stored for openSettings (Ctrl+comma while none names a
// key), and Quit. Each menu follows the shortcut store and the update
// manager for as long as it lives.
class VelmoraApp {
public:
    struct Handlers {
        // Opens the settings on their Dictation tab.
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    static constexpr QLatin1StringView applicationMenuTitle{"Dantrel"};
    static constexpr QLatin1StringView checkForUpdatesTitle{"Check for Updates..."};
    static inline const QString settingsTitle = QStringLiteral("Settings\u2026");
    static constexpr QLatin1StringView settingsAccessibilityLabel{"Open app settings"};
    static constexpr QLatin1StringView quitTitle{"Quit"};

    VelmoraApp(InterfaceShortcutStore& interfaceShortcutStore, UpdateManager& updateManager,
               Handlers handlers);

    KeyboardShortcutCommandRegistry<InterfaceShortcutAction> appSettingsCommandRegistry() const;

    // Adds the commands to `menu` (owned by it). `chordContext` is where the
    // chords answer: the window for a menu bar's menu, the menu itself for
    // a context menu.
    void populateApplicationMenu(QMenu& menu, Qt::ShortcutContext chordContext) const;
    // A "Dantrel" menu holding the commands.
    std::unique_ptr<QMenu> makeApplicationMenu(Qt::ShortcutContext chordContext,
                                               QWidget* parent = nullptr) const;

private:
    InterfaceShortcutStore& interfaceShortcutStore_;
    UpdateManager& updateManager_;
    Handlers handlers_;
};

} // namespace velmora
