/*
 * Builds the shortcuts settings page for tests on real shortcut stores and a real mode manager,
 * all sharing one settings store. makePage() lends these objects to the page by pointer, so the
 * fixture must outlive each page it makes. A caller can pass in its own store to let the page
 * share settings with other objects under test.
 */
#pragma once

#include "Support/FakeCaptureMonitors.h"
#include "Support/ManualClock.h"
#include "Velmora/Views/Settings/Shortcuts/ShortcutsSettingsView.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Shortcuts/ModeShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace velmora::test {

// The shortcuts page over a real settings file, the real stores and mode
// manager on it, and the capture monitors given (the fake table when none).
struct ShortcutsPageFixture {
    // Members are initialised in declaration order: the folder gives the path for the default
    // settings file, and the rest need `defaults` to be set. Inside this list `channel` means the
    // parameter, so the mode manager can use it although the member of that name is set last.
    explicit ShortcutsPageFixture(std::shared_ptr<UserDefaultsStore> store = {},
                                  AppDistributionChannel channel = AppDistributionChannel::direct)
        : defaults(store ? std::move(store)
                         : std::make_shared<UserDefaultsStore>(
                               folder.filePath(QStringLiteral("defaults.json"))))
        , modeManager(defaults, channel)
        , modeShortcuts(defaults, QString(ModeShortcutStore::defaultStorageKey))
        , workflowShortcuts(defaults, QString(WorkflowShortcutStore::defaultStorageKey))
        , workspaceShortcuts(defaults, QString(WorkspaceShortcutStore::defaultStorageKey))
        , historyShortcuts(defaults, QString(HistoryShortcutStore::defaultStorageKey))
        , interfaceShortcuts(defaults, QString(InterfaceShortcutStore::defaultStorageKey))
        , channel(channel) {}

    std::unique_ptr<ShortcutsSettingsView>
    makePage(std::optional<ShortcutCaptureMonitorCoordinator::MonitorOperations> operations = {}) {
        // The environment is filled by position, so its entries must keep the order of the fields
        // of ShortcutsSettingsView::Environment.
        auto page = std::make_unique<ShortcutsSettingsView>(ShortcutsSettingsView::Environment{
            defaults,
            &modeManager,
            &modeShortcuts,
            &workflowShortcuts,
            &workspaceShortcuts,
            &historyShortcuts,
            &interfaceShortcuts,
            channel,
            operations ? std::move(*operations) : monitors.operations(),
            &clock,
        });
        // Gives the page its full preferred height at a fixed width, so it has a usable geometry
        // before it is shown or put in a window.
        page->resize(640, page->sizeHint().height());
        return page;
    }

    // Declared first so that it is removed last, after the stores that use the file inside it.
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults;
    ModeManager modeManager;
    ModeShortcutStore modeShortcuts;
    WorkflowShortcutStore workflowShortcuts;
    WorkspaceShortcutStore workspaceShortcuts;
    HistoryShortcutStore historyShortcuts;
    InterfaceShortcutStore interfaceShortcuts;
    AppDistributionChannel channel;
    dantrel::test::FakeCaptureMonitors monitors;
    dantrel::test::ManualClock clock;
};

} // namespace velmora::test
