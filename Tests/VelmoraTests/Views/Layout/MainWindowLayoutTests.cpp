/*
 * Drives the program's own main window through its workspaces, Setup pages, hotkey roads, meeting
 * statuses and staged transcripts, and checks what stands on screen. The tests that go through the
 * window sizes resize, wait until the window has that size, navigate, hand the window to look
 * under a name telling page and size, and call expectNoFindings once after the loops. The Tab test
 * instead keeps one size, sends key presses and compares the path of the focus with the places of
 * the controls. Each test asks runsOnPrivateDisplay first and opens no window when the answer is
 * false. Meetings and staging variables have to be in place before the window opens, while the
 * hotkey road is switched under the open window.
 */
#include "ProgramWindowLayoutFixture.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/App/AppHotkeyRoadStatus.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/MainWindowView.h"
#include "Velmora/Views/Meetings/MeetingsView.h"
#include "Velmora/Views/Settings/SettingsTabDetailContent.h"
#include "Velmora/Views/Settings/SetupSectionPicker.h"
#include "Velmora/Views/Settings/SetupTabChip.h"
#include "Velmora/Views/Settings/SetupWorkspaceView.h"
#include "Velmora/Views/Settings/Shortcuts/HotkeyRoadSection.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"
#include "Views/Meetings/MeetingDetailTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace mainWindowLayoutTests {

using dantrel::test::runEventLoopUntil;

// The program's own main window over a test state, onboarded.
class MainWindowLayoutTest : public test::ProgramWindowLayoutFixture {};

// A reference to the fixture's own list, so a size added there is looked at here too, without a
// second list to keep in step.
constexpr auto& windowSizes = test::layoutWindowSizes;

TEST_F(MainWindowLayoutTest, EveryWorkspaceAndSetupPageHoldsItsContentAtEveryWidth) {
    if (!dantrel::test::runsOnPrivateDisplay(true, test::layoutScreenSize)) {
        return;
    }
    QWidget& window = openMainWindow();
    auto* view = window.findChild<MainWindowView*>();
    ASSERT_NE(view, nullptr);
    const NavigationEnvironment& navigation = view->navigationEnvironment();
    for (const QSize size : windowSizes) {
        window.resize(size);
        // A resize may take effect late, or stop at the window's minimum size. Waiting for the
        // exact size keeps look from seeing the layout of the size before; a minimum above the
        // wanted size ends the test here.
        ASSERT_TRUE(runEventLoopUntil([&] { return window.size() == size; }));
        // Tells the looks of one page apart by size: 1100 by 750 gives "-1100x750".
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        // Setup is left out of this list because its pages are gone through one by one further
        // down.
        for (const MainWindowTab tab : {MainWindowTab::home, MainWindowTab::audioSources,
                                        MainWindowTab::history, MainWindowTab::meetings}) {
            navigation.navigateToMainTab(tab);
            look(window, toRawValue(tab) + suffix);
        }
        // The home further down: the mode guide's cards and the chips of
        // what Dantrel can do.
        navigation.navigateToMainTab(MainWindowTab::home);
        // Looked up again for each size, after the navigation, so no pointer to a page's widgets
        // is carried from one round into the next.
        auto* homeScroll = window.findChild<QScrollArea*>(QStringLiteral("homeScroll"));
        auto* guide = window.findChild<QWidget*>(QStringLiteral("modeGuide"));
        ASSERT_NE(homeScroll, nullptr);
        ASSERT_NE(guide, nullptr);
        // The guide's position is read next, and it is only right once the page has been laid out
        // at the new size.
        settle();
        // The guide's top, measured within the scrolled content, is the scroll value that brings
        // it to the top of the view. A scroll bar holds values to its range: a guide 900 px down
        // with a maximum of 600 scrolls to 600 and shows lower in the view.
        homeScroll->verticalScrollBar()->setValue(guide->mapTo(homeScroll->widget(), QPoint()).y());
        look(window, "home-mode-guide" + suffix);
        // Back to the top, so that the scrolled position does not leak into a later look at the
        // home.
        homeScroll->verticalScrollBar()->setValue(0);
        for (const SettingsWindowTab page : allSettingsWindowTabs) {
            navigation.showSettingsTab(page);
            look(window, "setup-" + toRawValue(page) + suffix);
        }
        // Setup's Audio Devices chip shows the devices under the chip bar.
        navigation.navigateToMainTab(MainWindowTab::setup);
        auto* setup = window.findChild<SetupWorkspaceView*>();
        ASSERT_NE(setup, nullptr);
        SetupTabChip* audioChip = setup->sectionPicker().chip(SettingsWindowTab::audio);
        ASSERT_NE(audioChip, nullptr);
        audioChip->click();
        look(window, "setup-audio-chip" + suffix);
        // isVisible is also false when a parent is hidden, so this fails if the click leaves Setup
        // for another workspace, not just if the chip bar goes away.
        EXPECT_TRUE(setup->isVisible() && setup->sectionPicker().isVisible())
            << suffix.toStdString();
        EXPECT_EQ(setup->page().tab(), SettingsWindowTab::audio);
        // A mode chosen on the AI & Modes page shows its detail in the page.
        navigation.showSettingsTab(SettingsWindowTab::aiModes);
        auto* editor = window.findChild<QWidget*>(QStringLiteral("modeEditor"));
        ASSERT_NE(editor, nullptr);
        auto* modes = editor->findChild<QListWidget*>();
        ASSERT_NE(modes, nullptr);
        // Rows count from zero, so this picks the second mode in the list.
        modes->setCurrentRow(1);
        look(window, "setup-aiModes-selected" + suffix);
    }
    expectNoFindings();
}

TEST_F(MainWindowLayoutTest, TheShortcutsPageAndTheHomeShowEachHotkeyRoadAtEveryWidth) {
    if (!dantrel::test::runsOnPrivateDisplay(true, test::layoutScreenSize)) {
        return;
    }
    QWidget& window = openMainWindow();
    auto* view = window.findChild<MainWindowView*>();
    ASSERT_NE(view, nullptr);
    // The status object of the running program's services, the one whose changes the open window
    // is expected to show.
    AppHotkeyRoadStatus* const road = delegate.services().hotkeyRoadStatus();
    ASSERT_NE(road, nullptr);
    const NavigationEnvironment& navigation = view->navigationEnvironment();
    // One row for each road: the name goes into the look's name, the road and its capabilities
    // into the status object. An empty homeSubtitle means that the home's hint is not compared for
    // that road.
    const struct {
        const char* name;
        HotkeyRoad road;
        HotkeySourceCapabilities capabilities;
        // What the home's record button says under its title.
        QString homeSubtitle;
    } roads[] = {
        {"x11", HotkeyRoad::x11KeyGrab, {true, true, true}, QString()},
        {"portal", HotkeyRoad::desktopShortcutPortal, {true, false, true}, QString()},
        {"compositor",
         HotkeyRoad::compositorKeyBinding,
         {true, true, true},
         QStringLiteral("Bind the hotkey in your compositor to start recording "
                        "(Setup \u2192 Shortcuts)")},
    };
    for (const auto& row : roads) {
        // Switched while the window is open and before both pages are visited, so the checks below
        // also show that the pages follow a change of road.
        road->use(row.road, row.capabilities, nullptr);
        for (const QSize size : windowSizes) {
            window.resize(size);
            ASSERT_TRUE(runEventLoopUntil([&] { return window.size() == size; }));
            const QString suffix = QStringLiteral("-%1-%2x%3")
                                       .arg(QString::fromUtf8(row.name))
                                       .arg(size.width())
                                       .arg(size.height());
            navigation.showSettingsTab(SettingsWindowTab::shortcuts);
            auto* section = window.findChild<HotkeyRoadSection*>();
            ASSERT_NE(section, nullptr);
            // Ties the look to the right road: a section still showing the road of the row before
            // would fail here even with a faultless layout.
            EXPECT_EQ(section->roadTitle().text(), title(row.road));
            look(window, "setup-shortcuts-road" + suffix);
            navigation.navigateToMainTab(MainWindowTab::home);
            auto* hint = window.findChild<QLabel*>(QStringLiteral("emptyCardHint"));
            ASSERT_NE(hint, nullptr);
            // Just the compositor row names a text; for the other two the label has to exist, but
            // its words are left open.
            if (!row.homeSubtitle.isEmpty()) {
                EXPECT_EQ(hint->text(), row.homeSubtitle);
            }
            look(window, "home-road" + suffix);
        }
    }
    expectNoFindings();
}

TEST_F(MainWindowLayoutTest, AMeetingInEveryStatusHoldsItsDetailAtEveryWidth) {
    if (!dantrel::test::runsOnPrivateDisplay(true, test::layoutScreenSize)) {
        return;
    }
    // Launching and showing are separate steps here, because the meetings have to go into the
    // services' store between them.
    launch();
    QList<std::pair<QUuid, QString>> meetings;
    for (const MeetingCaptureStatus status : allMeetingCaptureStatuses) {
        MeetingCaptureRecord meeting = test::stagedMeetingRecord();
        // A fresh id for each status keeps the records apart in the store, whatever id the staged
        // record comes with.
        meeting.id = QUuid::createUuid();
        meeting.setStatus(status);
        // Gives the failed meeting a reason, so its detail has a sentence to lay out.
        if (status == MeetingCaptureStatus::failed) {
            meeting.failureReason = QStringLiteral("The recording could not be transcribed.");
        }
        // Keeps the id of the record the store hands back rather than the one generated above,
        // since selectMeeting is later called with it.
        meetings.append(
            {delegate.services().meetingStore().addMeeting(meeting).id, toRawValue(status)});
    }
    QWidget& window = showMainWindow();
    auto* view = window.findChild<MainWindowView*>();
    ASSERT_NE(view, nullptr);
    view->navigationEnvironment().navigateToMainTab(MainWindowTab::meetings);
    auto* workspace = window.findChild<MeetingsView*>();
    ASSERT_NE(workspace, nullptr);
    for (const QSize size : windowSizes) {
        window.resize(size);
        ASSERT_TRUE(runEventLoopUntil([&] { return window.size() == size; }));
        for (const auto& [id, status] : meetings) {
            // The meetings workspace stays open through all sizes, so choosing another meeting is
            // enough and the pointer found above serves throughout.
            workspace->selectMeeting(id);
            look(window, QStringLiteral("meeting-%1-%2x%3")
                             .arg(status)
                             .arg(size.width())
                             .arg(size.height()));
        }
    }
    expectNoFindings();
}

// Tab walks every control of a Setup page, top to bottom and left to right
// within a line, one column after the other.
TEST_F(MainWindowLayoutTest, TabReachesEveryControlOfASetupPageInReadingOrder) {
    if (!dantrel::test::runsOnPrivateDisplay(true, test::layoutScreenSize)) {
        return;
    }
    QWidget& window = openMainWindow();
    window.resize(1100, 750);
    window.activateWindow();
    // Qt reports no focus widget for the application while none of its windows is active, so the
    // Tab presses below need the window active first.
    ASSERT_TRUE(runEventLoopUntil([&] { return window.isActiveWindow(); }));
    auto* view = window.findChild<MainWindowView*>();
    ASSERT_NE(view, nullptr);
    for (const SettingsWindowTab page : allSettingsWindowTabs) {
        if (page == SettingsWindowTab::audio) {
            continue; // the Audio chip opens the Audio Devices workspace
        }
        view->navigationEnvironment().showSettingsTab(page);
        look(window, "tab-order-" + toRawValue(page));
        // The page's content is found by its raw value in the object name. It bounds the search
        // for controls and is the origin for all positions compared below.
        auto* content = window.findChild<QWidget*>("settingsTabDetailContent_" + toRawValue(page));
        ASSERT_NE(content, nullptr) << toRawValue(page).toStdString();
        // A choice of exclusive buttons is one stop: Tab reaches its checked
        // button, the arrow keys the others.
        const auto isTabStop = [](const QWidget* control) {
            // The policy is tested by its Tab bit, so strong and wheel focus count as well and
            // click focus alone does not. A widget with a focus proxy passes the focus on and
            // would never be seen holding it, so expecting it would report it as missing.
            if (!control->isVisible() || !control->isEnabled() ||
                !(control->focusPolicy() & Qt::TabFocus) || control->focusProxy() != nullptr) {
                return false;
            }
            const auto* button = qobject_cast<const QAbstractButton*>(control);
            // Of an exclusive group only the checked button is expected; a button without a group,
            // or in a group that is not exclusive, counts by itself.
            return button == nullptr || button->group() == nullptr ||
                   !button->group()->exclusive() || button->isChecked();
        };
        const auto readingOrder = [content](const QWidget* first, const QWidget* second) {
            const QPoint a = first->mapTo(content, QPoint());
            const QPoint b = second->mapTo(content, QPoint());
            // Tops less than 12 px apart count as one line, which allows for controls of different
            // heights in a row: tops at 100 and 108 are ordered by x, tops at 100 and 112 by y.
            return std::abs(a.y() - b.y()) < 12 ? a.x() < b.x() : a.y() < b.y();
        };
        QList<QWidget*> expected;
        for (QWidget* control : content->findChildren<QWidget*>()) {
            if (isTabStop(control)) {
                expected.append(control);
            }
        }
        // With no controls there would be nothing to start from, and the checks below would pass
        // without having tested anything.
        ASSERT_FALSE(expected.isEmpty());
        // The sorted order decides where the walk starts and how missing controls are listed. The
        // order of the walk itself is judged by goesBack.
        std::sort(expected.begin(), expected.end(), readingOrder);
        expected.first()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> reached;
        // Two presses per expected control leave room for stops outside the page's content: 10
        // controls allow up to 20 presses. The limit also ends the walk when the focus gets stuck
        // somewhere and never comes back.
        for (int step = 0; step < expected.size() * 2 && reached.size() < expected.size(); ++step) {
            QWidget* focused = QApplication::focusWidget();
            // Stops outside the expected set are passed through without being recorded, but they
            // still use up a step.
            if (focused != nullptr && expected.contains(focused)) {
                if (reached.contains(focused)) {
                    break; // round the page and back
                }
                reached.append(focused);
            }
            // The key goes to whichever widget holds the focus now, as a real press would, and is
            // handled before the call returns, so the next round reads the new focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QStringList missing;
        for (QWidget* control : expected) {
            if (!reached.contains(control)) {
                // The class name stands beside the object name, because a control without a name
                // could not be told from the message otherwise.
                missing.append(control->objectName() + u':' +
                               QString::fromLatin1(control->metaObject()->className()));
            }
        }
        // An expectation rather than an assertion, so the order on this page and the pages after
        // it are still checked.
        EXPECT_TRUE(missing.isEmpty())
            << toRawValue(page).toStdString() << ": " << missing.join(", ").toStdString();
        QStringList backwards;
        // Moving up is fine only into a column further right (a split view
        // reads one column, then the next).
        const auto goesBack = [content](const QWidget* before, const QWidget* after) {
            const QRect from(before->mapTo(content, QPoint()), before->size());
            const QPoint to = after->mapTo(content, QPoint());
            // Uses the same 12 px as readingOrder, so both agree on what one line is; within a
            // line only a step to the left goes back.
            if (std::abs(from.y() - to.y()) < 12) {
                return to.x() < from.x();
            }
            // A control at x 40 and 200 wide has its right edge at 239: a step up to x 239 or less
            // goes back, a step up to x 240 or more enters the next column.
            return to.y() < from.y() && to.x() <= from.right();
        };
        // Compares neighbours in the order the focus took, so one misplaced control is reported as
        // the pair where the path turns back.
        for (qsizetype index = 1; index < reached.size(); ++index) {
            if (goesBack(reached[index - 1], reached[index])) {
                backwards.append(reached[index - 1]->objectName() + " -> " +
                                 reached[index]->objectName());
            }
        }
        EXPECT_TRUE(backwards.isEmpty())
            << toRawValue(page).toStdString() << ": " << backwards.join(", ").toStdString();
    }
}

// The staged sample library in `scene`: "library" shows its list,
// "cleanup" opens a record in the transcript detail.
class StagedTranscriptsLayoutTest : public MainWindowLayoutTest {
protected:
    // Kept as a void function because the assertions return from it on failure. They leave only
    // this helper, so a caller should do nothing after it that relies on its success.
    void lookAtTranscripts(const char* scene) {
        // Both variables are set ahead of openMainWindow, so that they are there when the program
        // starts, and their objects live until this function ends, past the last look.
        const dantrel::test::ScopedEnvironmentVariable staging("DANTREL_SCREENSHOT_STAGING", "1");
        const dantrel::test::ScopedEnvironmentVariable staged("DANTREL_SCREENSHOT_SCENE", scene);
        QWidget& window = openMainWindow();
        auto* view = window.findChild<MainWindowView*>();
        ASSERT_NE(view, nullptr);
        view->navigationEnvironment().navigateToMainTab(MainWindowTab::history);
        for (const QSize size : windowSizes) {
            window.resize(size);
            // On failure the message gives the size reached and the window's minimum, which tells
            // a window too wide or too high for the wanted size from one that was not resized in
            // time.
            ASSERT_TRUE(runEventLoopUntil([&] { return window.size() == size; }))
                << window.width() << "x" << window.height() << " min " << window.minimumWidth()
                << "x" << window.minimumHeight();
            look(window, QStringLiteral("transcripts-%1-%2x%3")
                             .arg(QLatin1StringView(scene))
                             .arg(size.width())
                             .arg(size.height()));
        }
        expectNoFindings();
    }
};

// Each scene has a test of its own, since the scene is set before the window opens and each test
// gets a new fixture.
TEST_F(StagedTranscriptsLayoutTest, TheListHoldsItsRowsAtEveryWidth) {
    if (dantrel::test::runsOnPrivateDisplay(true, test::layoutScreenSize)) {
        lookAtTranscripts("library");
    }
}

TEST_F(StagedTranscriptsLayoutTest, TheDetailHoldsItsTextAtEveryWidth) {
    if (dantrel::test::runsOnPrivateDisplay(true, test::layoutScreenSize)) {
        lookAtTranscripts("cleanup");
    }
}

} // namespace mainWindowLayoutTests
} // namespace velmora
