#pragma once

#include "App/AppDelegateTestLaunch.h"
#include "LayoutAudit.h"
#include "Models/AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/App/AppWindowCoordinator.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Updates/UpdateManager.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QCoreApplication>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora::test {

// The window sizes a user's main window is looked at in.
inline constexpr QSize layoutWindowSizes[] = {{800, 600}, {1100, 750}, {1440, 900}};
// A screen that holds the largest of them with its frame: the main window is
// kept within its screen's free area.
inline constexpr QSize layoutScreenSize{1600, 1000};

// The program's own windows over a test state, in the program's look, on a
// display of its own with a window manager (the test runs itself there
// through dantrel::test::runsOnPrivateDisplay). look() pictures a window
// under build/screenshots and gathers what the layout audit finds.
class ProgramWindowLayoutFixture : public testing::Test {
protected:
    // Starts the program as a user who finished onboarding (or, with
    // `onboarded` false, as one who never started it), with a model on disk
    // unless `placesModel` was turned off.
    void launch(bool onboarded = true) {
        if (placesModel) {
            harness.placeModel(QStringLiteral("ggml-tiny"));
            harness.rescan();
        }
        if (onboarded) {
            harness.defaults->setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), true);
            harness.defaults->setString(QString(AppPreferencesKeys::onboardedProductSeries),
                                        QStringLiteral("1.0"));
        }
        delegate = launchAppDelegate(harness, watchFolder, updates, [] {});
    }

    QWidget& openMainWindow() {
        launch();
        return showMainWindow();
    }

    // The main window of the launched program.
    QWidget& showMainWindow() {
        delegate->showMainWindow(std::nullopt);
        QWidget* window = nullptr;
        EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] {
            window = delegate->windowCoordinator().mainWindow();
            return window != nullptr && window->isVisible();
        }));
        return *window;
    }

    // Lets fades finish and layouts settle.
    void settle() {
        using namespace std::chrono_literals;
        for (int turn = 0; turn < 3; ++turn) {
            harness.clock.advance(2s);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // Audits and pictures the window as it stands, once settled; the picture
    // is named `prefix` + `name`, the findings `name`.
    void look(QWidget& window, const QString& name,
              const QString& prefix = QStringLiteral("MainWindowLayout-")) {
        settle();
        EXPECT_TRUE(dantrel::test::saveScreenshot(window, prefix + name));
        for (const QString& finding : LayoutAudit::findings(window)) {
            findings.append(name + ": " + finding);
        }
    }

    void expectNoFindings() const {
        EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
    }

    // The program's own look, as main() applies it.
    const DesignSystemScope design;
    AppStateHarness harness;
    WatchFolderManager watchFolder{harness.defaults, harness.clock, &WatchFolderManager::systemNow,
                                   FileOperations::standard()};
    BootTimeClock updatesClock;
    UpdateManager updates{updatesClock, harness.defaults};
    LaunchedAppDelegate delegate;
    QStringList findings;
    bool placesModel = true;
};

} // namespace velmora::test
