/*
 * Turns the mouse wheel over the settings of the real main window and checks who takes it: the
 * Setup page while a setting lacks the keyboard focus, the setting itself once it has it. Both
 * tests open the window through the fixture, move to a page with showPage() and gather that page's
 * guarded controls with settingControls(). The first test compares every control's value before
 * and after the turns and the scroll bar's position around each single turn. The second gives one
 * combo box the focus and expects the opposite result. Where runsOnPrivateDisplay() answers false,
 * a test returns at once without checking anything.
 */
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/WheelTurn.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLWheelGuard.h"
#include "Velmora/Views/MainWindowView.h"
#include "Velmora/Views/Settings/SetupWorkspaceView.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"
#include "Views/Layout/ProgramWindowLayoutFixture.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace velmora {
namespace vlWheelGuardTests {

using dantrel::test::runEventLoopUntil;
using dantrel::test::turnWheelOver;

// What a control shows as its value.
QString valueOf(const QWidget& control) {
    // Index and text together, so a move between two entries with the same text still shows: the
    // third entry "Auto" gives "2 Auto".
    if (const auto* combo = qobject_cast<const QComboBox*>(&control)) {
        return QString::number(combo->currentIndex()) + u' ' + combo->currentText();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&control)) {
        return spin->text();
    }
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(&control)) {
        return QString::number(slider->value());
    }
    // Any other kind of control adds an empty entry, which keeps the lists before and after
    // equally long.
    return {};
}

// The program's own main window, onboarded, on a display of its own.
class VLWheelGuardTest : public test::ProgramWindowLayoutFixture {
protected:
    // The Setup workspace showing `page`; null when it did not appear.
    SetupWorkspaceView* showPage(QWidget& window, SettingsWindowTab page) {
        auto* view = window.findChild<MainWindowView*>();
        // EXPECT_NE, since gtest's fatal assertions can't be used in a function that returns a
        // value.
        EXPECT_NE(view, nullptr);
        view->navigationEnvironment().showSettingsTab(page);
        settle();
        SetupWorkspaceView* setup = nullptr;
        runEventLoopUntil([&] {
            // Looked up again on each pass, because the view may be created only after the
            // navigation and a pointer found once would stay null.
            setup = window.findChild<SetupWorkspaceView*>();
            return setup != nullptr && setup->isVisible();
        });
        return setup;
    }

    static QList<QWidget*> settingControls(const QScrollArea& scroll) {
        QList<QWidget*> controls;
        for (QWidget* widget : scroll.widget()->findChildren<QWidget*>()) {
            // isVisibleTo() asks about visibility relative to the page's content, so a control
            // scrolled out of view still counts, while one in a hidden group does not. Disabled
            // controls are left out too.
            if (VLWheelGuard::isGuarded(*widget) && widget->isVisibleTo(scroll.widget()) &&
                widget->isEnabled()) {
                controls.append(widget);
            }
        }
        return controls;
    }
};

TEST_F(VLWheelGuardTest, TheWheelScrollsEverySetupPageOverItsSettings) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    QWidget& window = openMainWindow();
    window.resize(800, 600);
    // A resize may reach the window only through later events. The scroll ranges read below depend
    // on the final size, so the test waits for it.
    ASSERT_TRUE(runEventLoopUntil([&] { return window.size() == QSize(800, 600); }));
    int checked = 0;
    for (const SettingsWindowTab page : settingsWindowEmbeddedSetupTabs) {
        SetupWorkspaceView* setup = showPage(window, page);
        ASSERT_NE(setup, nullptr) << toRawValue(page).toStdString();
        QScrollArea& scroll = setup->scrollArea();
        QScrollBar& bar = *scroll.verticalScrollBar();
        const QList<QWidget*> controls = settingControls(scroll);
        // Taken for the whole page before the first turn, so a turn over one control that changes
        // another is caught as well.
        QStringList before;
        for (const QWidget* control : controls) {
            before.append(valueOf(*control));
        }
        for (QWidget* control : controls) {
            const QString name = toRawValue(page) + u'/' + control->metaObject()->className() +
                                 u'#' + control->objectName();
            SCOPED_TRACE(name.toStdString());
            scroll.ensureWidgetVisible(control);
            QCoreApplication::processEvents();
            // Read only after ensureWidgetVisible() has moved the page and its events have run, so
            // that movement is not mistaken for the wheel's.
            const int scrolled = bar.value();
            // Down while the page can go further down, else up.
            const int notches = scrolled < bar.maximum() ? -1 : 1;
            turnWheelOver(*control, notches);
            EXPECT_FALSE(control->hasFocus());
            // A page that fits its viewport has a maximum of 0 and nothing to scroll, so there
            // only the focus and the values are checked.
            if (bar.maximum() > 0) {
                EXPECT_NE(bar.value(), scrolled) << "the page did not scroll";
            }
            ++checked;
        }
        QStringList after;
        for (const QWidget* control : controls) {
            after.append(valueOf(*control));
        }
        EXPECT_EQ(after.join(u'\n').toStdString(), before.join(u'\n').toStdString())
            << toRawValue(page).toStdString();
        EXPECT_TRUE(dantrel::test::saveScreenshot(window, "WheelGuard-setup-" + toRawValue(page)));
    }
    // Shortcuts' activation, General's devices, the speech limits at least.
    EXPECT_GE(checked, 5);
}

TEST_F(VLWheelGuardTest, ASettingWithTheKeyboardFocusTakesTheWheel) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    QWidget& window = openMainWindow();
    window.activateWindow();
    // hasFocus() is true only inside the active window, so the wait for the focus further down
    // would fail without this one.
    ASSERT_TRUE(runEventLoopUntil([&] { return QApplication::activeWindow() == &window; }));
    SetupWorkspaceView* page = showPage(window, SettingsWindowTab::shortcuts);
    ASSERT_NE(page, nullptr);
    SetupWorkspaceView& setup = *page;
    QComboBox* combo = nullptr;
    for (QWidget* control : settingControls(setup.scrollArea())) {
        combo = qobject_cast<QComboBox*>(control);
        // With a single entry the index could not change whichever way the wheel turns, so the
        // search goes on to a combo box with at least two.
        if (combo != nullptr && combo->count() > 1) {
            break;
        }
    }
    ASSERT_NE(combo, nullptr);
    setup.scrollArea().ensureWidgetVisible(combo);
    combo->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(runEventLoopUntil([&] { return combo->hasFocus(); }));
    const int index = combo->currentIndex();
    // Read after ensureWidgetVisible(), so that only a scroll caused by the wheel can make the
    // last check fail.
    const int scrolled = setup.scrollArea().verticalScrollBar()->value();
    // Turns towards an entry that exists. With three entries, index 1 gives 2 < 3 and a turn down
    // to 2; index 2 gives 3 < 3, which is false, and a turn up to 1.
    turnWheelOver(*combo, index + 1 < combo->count() ? -1 : 1);
    EXPECT_NE(combo->currentIndex(), index);
    EXPECT_EQ(setup.scrollArea().verticalScrollBar()->value(), scrolled);
}

} // namespace vlWheelGuardTests
} // namespace velmora
