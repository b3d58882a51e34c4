#pragma once

#include "Environment/NavigationEnvironment.h"
#include "MainWindowRouting.h"
#include "MainWindowWorkspaceFactories.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"

#include <QList>
#include <QWidget>

#include <optional>

class QSplitter;

namespace velmora {

class ContinuousClock;
class KeyboardShortcutCommandAction;
class MainWindowDetailView;
class MainWindowNavigationModel;
class MainWindowSidebar;
class SettingsWindowNavigationModel;
class WorkspaceShortcutStore;

// The content of the main window: the workspace sidebar beside the selected
// workspace, dark whatever the desktop's theme. The selection is the shared
// main-window navigation model's, so the sidebar, the hidden workspace
// commands (Ctrl+1 … Ctrl+5 unless configured otherwise), the application
// shell and every workspace's navigation closures move the same one.
class MainWindowView : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        MainWindowNavigationModel& navigation;
        // The settings page the Setup workspace shows.
        SettingsWindowNavigationModel& setupNavigation;
        WorkspaceShortcutStore& workspaceShortcutStore;
        // Times the workspace fade.
        ContinuousClock& clock;
        MainWindowWorkspaceFactories workspaces;
    };

    static constexpr QSize minimumWindowSize{800, 560};
    // The least the content is held to: its window's own least size
    // (minimumWindowSize) governs, lowered only where a small screen's free
    // area cannot hold that.
    static constexpr QSize leastContentSize{640, 440};
    static inline const QString splitterIdentity = QStringLiteral("flat-sidebar-v2");

    explicit MainWindowView(Environment environment, QWidget* parent = nullptr);
    ~MainWindowView() override;

    MainWindowSidebar& sidebar() const { return *sidebar_; }
    MainWindowDetailView& detailView() const { return *detail_; }
    QSplitter& splitter() const { return *splitter_; }
    // What the view installs for everything inside it.
    const NavigationEnvironment& navigationEnvironment() const { return navigationEnvironment_; }
    const QList<KeyboardShortcutCommandAction*>& workspaceCommands() const {
        return workspaceCommands_;
    }

    // The sidebar's selection: reads the highlighted tab, writes a choice
    // (none keeps the current tab).
    std::optional<MainWindowTab> selectedTab() const;
    void setSelectedTab(std::optional<MainWindowTab> tab);

private:
    void buildLook();
    void buildSplitView(const Environment& environment);
    void buildWorkspaceCommands(const Environment& environment);
    void selectedTabChanged();

    MainWindowNavigationModel& navigation_;
    const MainWindowRouting routing_;
    const NavigationEnvironment navigationEnvironment_;
    QSplitter* splitter_ = nullptr;
    MainWindowSidebar* sidebar_ = nullptr;
    MainWindowDetailView* detail_ = nullptr;
    QList<KeyboardShortcutCommandAction*> workspaceCommands_;
};

} // namespace velmora
