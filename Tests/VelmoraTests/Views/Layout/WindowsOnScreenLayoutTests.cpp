#include "ProgramWindowLayoutFixture.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Support/X11TestWindows.h"
#include "Velmora/App/AppWindowCoordinator.h"
#include "Velmora/Design/WindowPlacement.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/MainWindowView.h"
#include "Velmora/Views/QuitWhileCapturingQuestion.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Velmora/Views/RecordingPill/RecordingPillWindowController.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Enhancement/Agent/AgentAction.h"
#include "VelmoraCore/Platform/X11/X11TaskbarState.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora {
namespace windowsOnScreenLayoutTests {

using dantrel::test::runEventLoopUntil;
using dantrel::test::X11TestWindows;

constexpr int panelHeight = 30;

// How far the centres of two frames lie apart, along each axis.
QPoint centreOffset(const QRect& frame, const QRect& over) {
    return frame.center() - over.center();
}

// The program on a screen of a user's size under openbox, with a desktop
// panel reserving the screen's bottom edge, as tint2 does: its windows and
// its questions (the quit question, the agent's confirmation) fit the free
// area left above the panel, each framed window with its title bar on
// screen, and a question opens over the window it belongs to, in front of
// it, with the program's icon and no taskbar entry of its own.
class WindowsOnScreenTest : public test::ProgramWindowLayoutFixture,
                            public testing::WithParamInterface<QSize> {
protected:
    // Reserves the bottom of the screen for a panel and waits until the
    // program's screen has its free area.
    void reservePanel(X11TestWindows& desktop, QSize screen) {
        X11TestWindows::Declaration panel;
        panel.instance = "panel";
        panel.className = "Panel";
        panel.type = X11TestWindows::Type::dock;
        panel.skipTaskbar = true;
        panel.title = "panel";
        const unsigned long window = desktop.map(panel);
        const auto bottom = static_cast<unsigned long>(panelHeight);
        const auto right = static_cast<unsigned long>(screen.width() - 1);
        desktop.setNumbers(window, "_NET_WM_STRUT_PARTIAL", "CARDINAL",
                           {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, right});
        desktop.setNumbers(window, "_NET_WM_STRUT", "CARDINAL", {0, 0, 0, bottom});
        freeArea = QRect(0, 0, screen.width(), screen.height() - panelHeight);
        ASSERT_TRUE(runEventLoopUntil([&] {
            return QGuiApplication::primaryScreen()->availableGeometry() == freeArea;
        })) << "the screen's free area leaves out the panel";
    }

    // The open question named `name`, once the window manager has framed
    // it.
    static QMessageBox* framedQuestion(const QString& name) {
        QMessageBox* box = nullptr;
        EXPECT_TRUE(runEventLoopUntil([&] {
            box = shownQuestion(name);
            return box != nullptr && box->frameGeometry() != box->geometry();
        })) << name.toStdString()
            << " opens, framed";
        return box;
    }

    // The title bar of the frame has room for the whole title beside
    // openbox's icon and its three buttons (about 100 pixels).
    static void expectTitleFits(const QMessageBox& box, const QString& name) {
        QFont bold = box.font();
        bold.setBold(true);
        EXPECT_GE(box.frameGeometry().width(),
                  QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 100)
            << name.toStdString() << ": the title is cut short";
    }

    static QMessageBox* shownQuestion(const QString& name) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == name && window->isVisible()) {
                return qobject_cast<QMessageBox*>(window);
            }
        }
        return nullptr;
    }

    // Asks the agent's confirmation of a shell command, as a command spoken
    // in agent mode does, and checks it where it opens over `owner`; it is
    // answered with Cancel, which the asking learns.
    void expectAgentConfirmationOver(const QWidget& owner, const QString& name) {
        std::optional<bool> confirmed;
        QCoro::Task<bool> asking = delegate->appState().showAgentConfirmation(
            {.type = AgentActionType::runShellCommand,
             .target = QStringLiteral("tar czf ~/notes-backup.tar.gz ~/Documents/notes"),
             .displayDescription =
                 QStringLiteral("Run: tar czf ~/notes-backup.tar.gz ~/Documents/notes")});
        QCoro::connect(std::move(asking), &delegate->appState(),
                       [&](bool answer) { confirmed = answer; });
        QMessageBox* box = framedQuestion(QStringLiteral("agentConfirmation"));
        ASSERT_NE(box, nullptr);
        expectQuestionPlaced(*box, &owner, name);
        box->findChild<QPushButton*>(QStringLiteral("agentCancelButton"))->click();
        ASSERT_TRUE(runEventLoopUntil([&] { return confirmed.has_value(); }))
            << name.toStdString() << ": the confirmation is answered";
        EXPECT_EQ(confirmed, std::optional(false)) << name.toStdString();
        EXPECT_EQ(shownQuestion(QStringLiteral("agentConfirmation")), nullptr)
            << name.toStdString() << ": the confirmation is gone";
    }

    // What reads as wrong about the question where it stands over `owner`
    // (a frame; none for the screen's centre): off the free area, away from
    // its owner's centre (along the axes where the free area leaves room),
    // not in front of its owner, with another icon, in the taskbar.
    void expectQuestionPlaced(QMessageBox& box, const QWidget* owner, const QString& name) {
        // Placed before the window manager framed it, the question may sit
        // off by the difference between the frame it was given and the
        // frame assumed for it (a framed owner's own, else the estimate).
        const QMargins assumed = owner != nullptr && owner->frameGeometry() != owner->geometry()
                                     ? owner->windowHandle()->frameMargins()
                                     : WindowPlacement::frameEstimate;
        const auto misplacement = [&]() -> std::optional<QString> {
            const QRect over = owner != nullptr ? owner->frameGeometry() : freeArea;
            const QRect frame = box.frameGeometry();
            const QPoint offset = centreOffset(frame, over);
            const QMargins given = box.windowHandle()->frameMargins();
            const int slack =
                2 +
                std::abs((assumed.top() - assumed.bottom()) - (given.top() - given.bottom())) / 2;
            // Moved in from an edge of the free area only where it met one.
            const bool held = frame.top() - freeArea.top() <= assumed.top() ||
                              freeArea.bottom() - frame.bottom() <= assumed.bottom();
            if (std::abs(offset.x()) <= 2 && (held || std::abs(offset.y()) <= slack)) {
                return std::nullopt;
            }
            return QStringLiteral("framed at %1,%2 %3x%4, %5,%6 off the centre of %7,%8 %9x%10")
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(frame.height())
                .arg(offset.x())
                .arg(offset.y())
                .arg(over.x())
                .arg(over.y())
                .arg(over.width())
                .arg(over.height());
        };
        // Where the window manager moved it after framing it, it takes its
        // place again.
        runEventLoopUntil([&] { return !misplacement().has_value(); });
        if (const std::optional<QString> wrong = misplacement()) {
            ADD_FAILURE() << name.toStdString() << ": " << wrong->toStdString();
        }
        look(box, name, QStringLiteral("WindowsOnScreen-"));
        // As the window manager frames it, its title bar included.
        const QRect frame = box.frameGeometry();
        EXPECT_TRUE(dantrel::test::saveScreenshot(
            box.screen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .toImage(),
            "WindowsOnScreen-" + name + "-framed"));
        for (const QString& finding : test::LayoutAudit::screenFindings(box)) {
            findings.append(name + ": " + finding);
        }
        ASSERT_NE(box.windowHandle(), nullptr);
        if (owner != nullptr) {
            EXPECT_EQ(box.windowHandle()->transientParent(), owner->windowHandle())
                << name.toStdString() << ": in front of its owner";
        }
        EXPECT_FALSE(box.windowIcon().isNull());
        EXPECT_EQ(box.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey())
            << name.toStdString() << ": the program's icon";
        EXPECT_EQ(X11TaskbarState::skipsTaskbar(box.winId()), std::optional(true))
            << name.toStdString() << ": no taskbar entry of its own";
    }

    static void answerCancel(QMessageBox& box) {
        box.findChild<QPushButton*>(QStringLiteral("quitCancelButton"))->click();
        ASSERT_TRUE(runEventLoopUntil(
            [] { return shownQuestion(QStringLiteral("quitConfirmation")) == nullptr; }));
    }

    QRect freeArea;
};

TEST_P(WindowsOnScreenTest, TheMainWindowAndItsQuestionsFitTheFreeAreaOverTheirOwner) {
    const QSize screen = GetParam();
    if (!dantrel::test::runsOnPrivateDisplay(true, screen)) {
        return;
    }
    X11TestWindows desktop(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(desktop.isOpen());
    reservePanel(desktop, screen);
    const QString suffix = QStringLiteral("-%1x%2").arg(screen.width()).arg(screen.height());

    // The main window, framed, wholly within the free area, at its own size
    // where that fits, no larger than the free area allows where it does
    // not; every page laid out at that size.
    QWidget& window = openMainWindow();
    EXPECT_TRUE(runEventLoopUntil([&] {
        return window.frameGeometry() != window.geometry() &&
               freeArea.contains(window.frameGeometry());
    })) << "the framed main window within the free area: "
        << test::LayoutAudit::screenFindings(window).join(u' ').toStdString() << " minimum "
        << window.minimumSize().width() << "x" << window.minimumSize().height() << " size hint "
        << window.minimumSizeHint().width() << "x" << window.minimumSizeHint().height();
    for (const QString& finding : test::LayoutAudit::screenFindings(window)) {
        findings.append("main window" + suffix + ": " + finding);
    }
    const QMargins frame = window.windowHandle()->frameMargins();
    const QSize room = freeArea.size().shrunkBy(frame);
    EXPECT_EQ(window.size(), AppWindowCoordinator::mainWindowSize.boundedTo(room))
        << suffix.toStdString();
    EXPECT_TRUE(window.minimumSize().width() <= room.width() &&
                window.minimumSize().height() <= room.height())
        << "the least size fits the free area" << suffix.toStdString();
    auto* view = window.findChild<MainWindowView*>();
    ASSERT_NE(view, nullptr);
    const NavigationEnvironment& navigation = view->navigationEnvironment();
    for (const MainWindowTab tab : {MainWindowTab::home, MainWindowTab::audioSources,
                                    MainWindowTab::history, MainWindowTab::meetings}) {
        navigation.navigateToMainTab(tab);
        look(window, "main-" + toRawValue(tab) + suffix, QStringLiteral("WindowsOnScreen-"));
    }
    for (const SettingsWindowTab page : allSettingsWindowTabs) {
        navigation.showSettingsTab(page);
        look(window, "main-setup-" + toRawValue(page) + suffix, QStringLiteral("WindowsOnScreen-"));
    }
    navigation.navigateToMainTab(MainWindowTab::home);

    // Asked while a dictation records, the question opens over the main
    // window.
    delegate->appState().setRecordingState(RecordingState::recording());
    delegate->requestQuit();
    QMessageBox* box = framedQuestion(QStringLiteral("quitConfirmation"));
    ASSERT_NE(box, nullptr);
    expectQuestionPlaced(*box, &window, "quit-over-main-window" + suffix);
    expectTitleFits(*box, "quit-over-main-window" + suffix);
    answerCancel(*box);
    // The agent's confirmation, with no pill on screen, over the main
    // window too.
    expectAgentConfirmationOver(window, "agent-over-main-window" + suffix);

    RecordingPillWindowController* pill = delegate->pillWindowController();
    ASSERT_NE(pill, nullptr);
    // As a recording started by the hotkey shows it.
    pill->showPill();
    ASSERT_TRUE(runEventLoopUntil([&] { return pill->isVisible() && pill->window() != nullptr; }))
        << "the pill shows the recording";
    // An agent's command comes from the hotkey: its confirmation opens over
    // the pill, though the main window shows.
    expectAgentConfirmationOver(*pill->window(), "agent-over-pill" + suffix);

    // With the main window closed, the quit question over the pill the
    // recording shows.
    window.close();
    EXPECT_TRUE(runEventLoopUntil([&] {
        return delegate->windowCoordinator().mainWindow() == nullptr;
    })) << "the main window gone";
    ASSERT_TRUE(pill->isVisible());
    delegate->requestQuit();
    box = framedQuestion(QStringLiteral("quitConfirmation"));
    ASSERT_NE(box, nullptr);
    expectQuestionPlaced(*box, pill->window(), "quit-over-pill" + suffix);
    expectTitleFits(*box, "quit-over-pill" + suffix);
    answerCancel(*box);

    // With no window of the program to belong to, in the free area's centre.
    const std::unique_ptr<QMessageBox> alone = QuitWhileCapturingQuestion::present(
        QuitWhileCapturingQuestion::Capture::meeting,
        {.window = nullptr,
         .prepareWindow =
             [](QWidget& question) {
                 X11TaskbarState::setSkipsTaskbar(question.winId(), true);
             }},
        {});
    ASSERT_TRUE(runEventLoopUntil([&] { return alone->frameGeometry() != alone->geometry(); }));
    expectQuestionPlaced(*alone, nullptr, "quit-alone" + suffix);
    expectTitleFits(*alone, "quit-alone" + suffix);
    expectNoFindings();
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, WindowsOnScreenTest,
                         testing::ValuesIn(test::layoutWindowSizes),
                         [](const testing::TestParamInfo<QSize>& size) {
                             return std::to_string(size.param.width()) + "x" +
                                    std::to_string(size.param.height());
                         });

} // namespace windowsOnScreenLayoutTests
} // namespace velmora
