/*
 * Fills menus with the application's commands and wires them to the update manager and the
 * shortcut store. Each call creates fresh actions, so several menus can exist at once and follow
 * the same two objects on their own. The connections capture those objects and copies of the
 * handlers, not this object.
 */
#include "VelmoraApp.h"

#include "Velmora/Views/KeyboardShortcutCommandList.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Updates/UpdateManager.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace velmora {

VelmoraApp::VelmoraApp(InterfaceShortcutStore& interfaceShortcutStore, UpdateManager& updateManager,
                       Handlers handlers)
    : interfaceShortcutStore_(interfaceShortcutStore)
    , updateManager_(updateManager)
    , handlers_(std::move(handlers)) {}

KeyboardShortcutCommandRegistry<InterfaceShortcutAction>
VelmoraApp::appSettingsCommandRegistry() const {
    KeyboardShortcutCommandRegistry<InterfaceShortcutAction> registry;
    registry.commands = {{InterfaceShortcutAction::openSettings, handlers_.openSettings}};
    // The callbacks ignore their argument because the registry lists a single command.
    registry.accessibilityLabel = [](InterfaceShortcutAction) {
        return QString(settingsAccessibilityLabel);
    };
    registry.label = [](InterfaceShortcutAction) {
        return settingsTitle;
    };
    registry.isHidden = false;
    return registry;
}

void VelmoraApp::populateApplicationMenu(QMenu& menu, Qt::ShortcutContext chordContext) const {
    // The click handler keeps this reference, so the update manager must outlive every menu filled
    // here.
    UpdateManager& updates = updateManager_;
    auto* checkForUpdates = menu.addAction(QString(checkForUpdatesTitle));
    checkForUpdates->setObjectName(QStringLiteral("checkForUpdatesAction"));
    checkForUpdates->setEnabled(updates.canCheckForUpdates());
    QObject::connect(checkForUpdates, &QAction::triggered, &menu,
                     [&updates] { updates.checkForUpdates(nullptr); });
    // The signal reports later changes only, which is why the current value is set above. With the
    // action as receiver, the connection ends when the action is deleted.
    QObject::connect(&updates, &UpdateManager::canCheckForUpdatesChanged, checkForUpdates,
                     &QAction::setEnabled);

    InterfaceShortcutStore& store = interfaceShortcutStore_;
    const KeyboardShortcutCommandList<InterfaceShortcutAction> settingsList(
        appSettingsCommandRegistry(),
        [&store](InterfaceShortcutAction action) { return store.shortcut(action); });
    // The list is copied into the handler below, which lives as long as the menu. An action
    // deleted earlier turns its pointer null there and is skipped.
    QList<QPointer<KeyboardShortcutCommandAction>> settings;
    for (KeyboardShortcutCommandAction* action : settingsList.body(menu)) {
        action->setObjectName(QStringLiteral("openSettingsAction"));
        action->setShortcutContext(chordContext);
        settings.append(action);
    }
    // A change in the store does not say here which shortcut it concerns, so each remaining
    // settings action is bound again.
    QObject::connect(&store, &ShortcutStore::shortcutsChanged, &menu, [settings] {
        for (const QPointer<KeyboardShortcutCommandAction>& action : settings) {
            if (action) {
                action->rebind();
            }
        }
    });

    menu.addSeparator();
    auto* quit = menu.addAction(QString(quitTitle));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(chordContext);
    QObject::connect(quit, &QAction::triggered, &menu, [quitHandler = handlers_.quit] {
        if (quitHandler) {
            quitHandler();
        }
    });
}

// The caller owns the result even when a parent is given. It must destroy or release the menu
// before the parent goes, or both would delete it.
std::unique_ptr<QMenu> VelmoraApp::makeApplicationMenu(Qt::ShortcutContext chordContext,
                                                       QWidget* parent) const {
    auto menu = std::make_unique<QMenu>(QString(applicationMenuTitle), parent);
    menu->setObjectName(QStringLiteral("applicationMenu"));
    populateApplicationMenu(*menu, chordContext);
    return menu;
}

} // namespace velmora
