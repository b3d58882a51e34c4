/*
 * Joins the sidebar, the detail column and the workspace shortcuts around one navigation model.
 * Sidebar picks, chords and requests from workspaces all go into the models, directly or through
 * MainWindowRouting, and the model's selectedTabChanged signal comes back to update highlight and
 * workspace.
 */
#include "MainWindowView.h"

#include "MainWindowDetailView.h"
#include "MainWindowKeyboardNavigationCommands.h"
#include "MainWindowSidebar.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLPalette.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>

namespace velmora {

// The lambdas in navigationEnvironment_ copy routing_, so routing_ has to be initialised before
// it. Those copies refer to the navigation models and not to this view, so the models must outlive
// whoever holds the environment.
MainWindowView::MainWindowView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , navigation_(environment.navigation)
    , routing_(environment.navigation, environment.setupNavigation)
    , navigationEnvironment_{
          .navigateToMainTab =
              [routing = routing_](MainWindowTab tab) { routing.navigateToMainTab(tab); },
          .showSettingsTab =
              [routing = routing_](SettingsWindowTab tab) { routing.showSettingsTab(tab); },
          .showSettingsSection =
              [routing = routing_](SettingsWindowTab tab, SettingsWindowSectionTarget section) {
                  routing.showSettingsSection(tab, section);
              },
          .showModelRow = [routing =
                               routing_](const QString& modelId) { routing.showModelRow(modelId); },
      } {
    setObjectName(QStringLiteral("mainWindowView"));
    setMinimumSize(leastContentSize);
    buildLook();
    NavigationEnvironment::install(*this, navigationEnvironment_);
    buildSplitView(environment);
    buildWorkspaceCommands(environment);

    connect(&navigation_, &MainWindowNavigationModel::selectedTabChanged, this,
            &MainWindowView::selectedTabChanged);
    // The signal reports only later changes, so this call builds the first workspace and sets the
    // first highlight. It needs sidebar_ and detail_, which buildSplitView() creates.
    selectedTabChanged();
    // Focus given to this view passes to the sidebar and on to its list, inside the area where the
    // workspace chords answer.
    sidebar_->setFocusProxy(&sidebar_->list());
    setFocusProxy(sidebar_);
}

MainWindowView::~MainWindowView() = default;

void MainWindowView::buildLook() {
    // Dark whatever the desktop's theme, with the primary colour as accent.
    QPalette palette = VLPalette::dark();
    palette.setColor(QPalette::Window, VLColor::backgroundDark());
    palette.setColor(QPalette::Highlight, VLColor::primary());
    palette.setColor(QPalette::Link, VLColor::primary());
    setPalette(palette);
    // A plain child widget does not paint its palette's window colour unless this is on.
    setAutoFillBackground(true);
}

void MainWindowView::buildSplitView(const Environment& environment) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(splitterIdentity);
    splitter_->setChildrenCollapsible(false);
    // Created without a parent; the splitter takes ownership when the widgets are added below.
    sidebar_ =
        new MainWindowSidebar([this](std::optional<MainWindowTab> tab) { setSelectedTab(tab); });
    detail_ =
        new MainWindowDetailView(environment.workspaces, navigationEnvironment_, environment.clock);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    // Extra width goes to the detail column: the sidebar keeps its width when the window grows.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({MainWindowSidebar::minimumWidth,
                         minimumWindowSize.width() - MainWindowSidebar::minimumWidth});
    layout->addWidget(splitter_);
}

void MainWindowView::buildWorkspaceCommands(const Environment& environment) {
    // The handlers outlive this call. `routing` is captured by value because it is a local object,
    // while capturing the reference `navigation` binds to the model itself. Only Setup goes
    // through the routing, which also returns it to its primary page.
    const MainWindowRouting routing = routing_;
    MainWindowNavigationModel& navigation = navigation_;
    const MainWindowKeyboardNavigationCommands commands{
        .workspaceShortcutStore = environment.workspaceShortcutStore,
        .navigateToHome = [&navigation] { navigation.show(MainWindowTab::home); },
        .navigateToAudioSources = [&navigation] { navigation.show(MainWindowTab::audioSources); },
        .navigateToMeetings = [&navigation] { navigation.show(MainWindowTab::meetings); },
        .navigateToHistory = [&navigation] { navigation.show(MainWindowTab::history); },
        .navigateToSetup = [routing] { routing.navigateToMainTab(MainWindowTab::setup); },
    };
    workspaceCommands_ = commands.body(*this);
}

std::optional<MainWindowTab> MainWindowView::selectedTab() const {
    return routing_.sidebarSelection();
}

// The highlight is read back from the model, not taken from `tab`, so it shows what was really
// selected.
void MainWindowView::setSelectedTab(std::optional<MainWindowTab> tab) {
    routing_.select(tab);
    // A cleared selection changes no tab: the highlight comes back.
    sidebar_->setSelectedTab(routing_.sidebarSelection());
}

void MainWindowView::selectedTabChanged() {
    sidebar_->setSelectedTab(routing_.sidebarSelection());
    // Read before detail_->show(), which deletes the old workspace and any focused widget in it.
    const QWidget* focus = QApplication::focusWidget();
    // Watched rather than remembered by address: the new workspace may be
    // built in the very memory the old one freed.
    const QPointer<const QWidget> leaving = detail_->workspace();
    // isAncestorOf() does not count the widget itself, hence the separate comparison for a focused
    // workspace.
    const bool focusLeaves = focus != nullptr && leaving != nullptr &&
                             (focus == leaving || leaving->isAncestorOf(focus));
    // Does nothing when the tab is unchanged; `leaving` then stays set and the focus is left where
    // it is.
    detail_->show(navigation_.selectedTab());
    // The focus would otherwise go with the old workspace, and the
    // workspace commands, which answer while it is inside this view, with
    // it.
    if (focusLeaves && leaving.isNull()) {
        sidebar_->list().setFocus(Qt::OtherFocusReason);
    }
}

} // namespace velmora
