/*
 * Picks the opening workspace and first size of the window from the process environment, then
 * wraps a MainWindowView as its central widget. The constructor drives the navigation models
 * before it builds the view, so the view's first synchronisation already finds the staged tab
 * selected. The staged size waits in stagedWindowSize_ until showEvent() takes it out.
 */
#include "MainWindow.h"

#include "Velmora/Design/BrandIcon.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowNavigationModel.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingSupport.h"

#include <QShowEvent>

#include <cmath>

namespace velmora {

MainWindow::MainWindow(MainWindowView::Environment environment, QWidget* parent,
                       const QProcessEnvironment& process)
    : QMainWindow(parent), stagedWindowSize_(stagedHomeWindowSize(process)) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Dantrel"));
    setWindowIcon(BrandIcon::icon());
    // The initialiser list has already tried the home scene. Each later test assigns the member
    // while checking it, so the chain ends with the matching scene's size or none. In an "engines"
    // run the home, cleanup, library and meeting lookups each store none before the engines lookup
    // stores a size.
    if (stagedWindowSize_) {
        environment.navigation.show(MainWindowTab::home);
    } else if ((stagedWindowSize_ = stagedCleanupWindowSize(process)) ||
               (stagedWindowSize_ = stagedWindowSize(process, ScreenshotScene::library))) {
        environment.navigation.show(MainWindowTab::history);
    } else if ((stagedWindowSize_ = stagedWindowSize(process, ScreenshotScene::meeting))) {
        environment.navigation.show(MainWindowTab::meetings);
    } else if ((stagedWindowSize_ = stagedEnginesWindowSize(process))) {
        // Goes to the model directly: MainWindowRouting::navigateToMainTab(setup) would reset
        // Setup to its primary page and lose the section.
        environment.setupNavigation.show(SettingsWindowTab::voiceSetup,
                                         SettingsWindowSectionTarget::speechEngine);
        environment.navigation.show(MainWindowTab::setup);
    }
    // `environment` is moved from here, so the navigation calls above have to come first.
    view_ = new MainWindowView(std::move(environment), this);
    setCentralWidget(view_);
    setMinimumSize(MainWindowView::leastContentSize);
    resize(960, 640);
}

std::optional<QSize> MainWindow::stagedHomeWindowSize(const QProcessEnvironment& process) {
    return stagedWindowSize(process, ScreenshotScene::home);
}

std::optional<QSize> MainWindow::stagedCleanupWindowSize(const QProcessEnvironment& process) {
    return stagedWindowSize(process, ScreenshotScene::cleanup);
}

std::optional<QSize> MainWindow::stagedEnginesWindowSize(const QProcessEnvironment& process) {
    return stagedWindowSize(process, ScreenshotScene::engines);
}

std::optional<QSize> MainWindow::stagedWindowSize(const QProcessEnvironment& process,
                                                  ScreenshotScene scene) {
    if (!ScreenshotStagingSupport::isEnabled(process) ||
        ScreenshotStagingSupport::currentScene(process) != scene) {
        return std::nullopt;
    }
    const ScreenshotStagingSupport::WindowSize size = ScreenshotStagingSupport::windowSize(process);
    // lround rounds halves away from zero, so a width of 1280.5 becomes 1281.
    return QSize(static_cast<int>(std::lround(size.width)),
                 static_cast<int>(std::lround(size.height)));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window that hosts this one sets its own size before showing it, so
    // the staged size is applied once, when it first appears.
    if (const std::optional<QSize> size = std::exchange(stagedWindowSize_, std::nullopt)) {
        // window() is the outermost window, the host when this one is embedded. expandedTo takes
        // the larger value per dimension, so a staged width below the minimum is raised while a
        // larger height stays.
        window()->resize(size->expandedTo(MainWindowView::minimumWindowSize));
    }
}

} // namespace velmora
