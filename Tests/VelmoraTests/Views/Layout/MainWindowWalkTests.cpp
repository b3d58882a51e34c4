#include "ProgramWindowLayoutFixture.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Views/MainWindowDetailView.h"
#include "Velmora/Views/MainWindowSidebar.h"
#include "Velmora/Views/MainWindowView.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace velmora {
namespace mainWindowWalkTests {

using dantrel::test::runEventLoopUntil;

// The program's own main window, walked the way a user looks around it:
// every sidebar page, then every Setup page.
class MainWindowWalkTest : public test::ProgramWindowLayoutFixture {
protected:
    QWidget& openActiveWindow(QSize size) {
        QWidget& window = openMainWindow();
        window.resize(size);
        window.activateWindow();
        EXPECT_TRUE(runEventLoopUntil([&] { return window.isActiveWindow(); }));
        view = window.findChild<MainWindowView*>();
        EXPECT_NE(view, nullptr);
        return window;
    }

    // Shows each page in turn, painted on screen frame by frame as it fades
    // in and once settled, and hands its name to `visit`. Every sidebar page
    // comes in with its fade, the home first shown included.
    void walk(QWidget& window, const std::function<void(const QString&)>& visit) {
        const NavigationEnvironment& navigation = view->navigationEnvironment();
        const auto show = [&](const QString& name) {
            paintTheFade(window);
            settle();
            window.repaint();
            visit(name);
        };
        for (const MainWindowTab tab : {MainWindowTab::meetings, MainWindowTab::history,
                                        MainWindowTab::audioSources, MainWindowTab::home}) {
            navigation.navigateToMainTab(tab);
            show(toRawValue(tab));
        }
        for (const SettingsWindowTab page : allSettingsWindowTabs) {
            navigation.showSettingsTab(page);
            show(QStringLiteral("setup-") + toRawValue(page));
        }
    }

    // Paints the window as a display does while the page fades in: one frame
    // every 16 ms, through the window's own backing store, to past the fade's
    // end (a spring's last frames stand fully opaque before it settles).
    void paintTheFade(QWidget& window) {
        using namespace std::chrono_literals;
        const auto frame = 16ms;
        for (auto shown = 0ms; shown <= VLAnimation::quick().duration() + frame; shown += frame) {
            QCoreApplication::processEvents();
            window.repaint();
            harness.clock.advance(frame);
        }
    }

    MainWindowView* view = nullptr;
};

// Qt's painters complain when a widget paints over a device another painter
// holds, or draws with a painter that never began: none of that while the
// user walks the window at its three sizes, pages fading in included. A
// widget with a graphics effect inside another one with an effect is the
// usual cause: when the outer one draws its widget straight onto the
// window, the inner one begins a second painter on the same device, and
// its widget goes unpainted.
TEST_F(MainWindowWalkTest, NoPageDrawsAPainterWarning) {
    if (!dantrel::test::runsOnPrivateDisplay(true, test::layoutScreenSize)) {
        return;
    }
    const dantrel::test::LogCapture log{QString()};
    QWidget& window = openActiveWindow(test::layoutWindowSizes[0]);
    for (const QSize size : test::layoutWindowSizes) {
        window.resize(size);
        ASSERT_TRUE(runEventLoopUntil([&] { return window.size() == size; }));
        walk(window, [&](const QString&) { (void)window.grab(); });
    }
    QStringList warnings;
    for (const auto& [type, text] : log.messages()) {
        if (text.contains(QLatin1String("QPainter")) ||
            text.contains(QLatin1String("Painter not active"))) {
            warnings.append(text);
        }
    }
    EXPECT_TRUE(warnings.isEmpty())
        << warnings.size() << " painter warnings, the first: " << warnings.value(0).toStdString();
}

// The first Tab from the sidebar goes into the page to its first control,
// never to the scroll area holding the page (a ring round the whole page).
TEST_F(MainWindowWalkTest, TheFirstTabGoesToTheFirstControlOfEveryPage) {
    if (!dantrel::test::runsOnPrivateDisplay(true, test::layoutScreenSize)) {
        return;
    }
    QWidget& window = openActiveWindow({1100, 750});
    QStringList faults;
    walk(window, [&](const QString& name) {
        QListWidget& sidebar = view->sidebar().list();
        sidebar.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(runEventLoopUntil([&] { return sidebar.hasFocus(); })) << name.toStdString();
        QTest::keyClick(&sidebar, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QWidget* workspace = view->detailView().workspace();
        if (focused == nullptr || workspace == nullptr || !workspace->isAncestorOf(focused)) {
            faults.append(name + QStringLiteral(": the focus left the page"));
        } else if (qobject_cast<QScrollArea*>(focused) != nullptr) {
            faults.append(name + QStringLiteral(": the scroll area ") + focused->objectName() +
                          QStringLiteral(" took the focus"));
        }
    });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace mainWindowWalkTests
} // namespace velmora
