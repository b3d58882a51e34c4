#include "ProgramWindowLayoutFixture.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Velmora/Design/VLCardShadow.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/MenuBar/MenuBarPopover.h"
#include "Velmora/Views/MenuBar/MenuBarView.h"
#include "VelmoraCore/Dictation/RecordingState.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velmora {
namespace menuBarPopoverLayoutTests {

using dantrel::test::runEventLoopUntil;

// The popover the running program opens from its tray icon, at the height
// the program asks for in each situation.
class MenuBarPopoverLayoutTest : public test::ProgramWindowLayoutFixture {
protected:
    // Opens the popover as a click on the tray icon does, looks at it and
    // closes it again.
    void lookAtPopover(const QString& name) {
        delegate->togglePopover();
        MenuBarPopover* popover = delegate->popover();
        ASSERT_NE(popover, nullptr);
        ASSERT_TRUE(runEventLoopUntil([&] { return popover->isVisible(); })) << name.toStdString();
        look(*popover, name, QStringLiteral("MenuBarPopoverLayout-"));
        // The bottom bar keeps to the popover's bottom edge.
        const QWidget* quit = popover->findChild<QWidget*>(QStringLiteral("quitButton"));
        ASSERT_NE(quit, nullptr);
        const int below = popover->height() - quit->mapTo(popover, QPoint(0, quit->height())).y();
        EXPECT_LE(below, 16) << name.toStdString() << ": room under the bottom bar";
        // And the cards keep to the bar: no empty band between the lowest
        // card and the bar above the popover's bottom edge.
        const auto* view = popover->findChild<MenuBarView*>();
        ASSERT_NE(view, nullptr);
        int cardsBottom = 0;
        for (const QWidget* card : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (card->isVisible() && card->geometry().bottom() < quit->y() &&
                qobject_cast<const VLCardShadow*>(card) == nullptr) {
                cardsBottom = std::max(cardsBottom, card->geometry().bottom());
            }
        }
        const int barTop = quit->mapTo(popover, QPoint()).y();
        EXPECT_LE(barTop - view->mapTo(popover, QPoint(0, cardsBottom)).y(), 32)
            << name.toStdString() << ": empty band under the cards";
        EXPECT_TRUE(popover->isVisible()) << name.toStdString() << ": closed by itself";
        delegate->togglePopover();
        ASSERT_TRUE(runEventLoopUntil([&] { return !popover->isVisible(); }));
    }
};

// The popover is 320 px wide whatever the screen, so each situation is looked
// at in the one size the program gives it.
TEST_F(MenuBarPopoverLayoutTest, EverySituationHoldsItsContent) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    launch();
    // The launch finishes at the event loop's first quiet moments (the pill
    // is made ready then) before a user can reach the tray icon.
    settle();
    AppState& state = delegate->appState();
    lookAtPopover(QStringLiteral("ready"));

    state.setRecordingState(RecordingState::recording());
    lookAtPopover(QStringLiteral("recording"));
    state.setRecordingState(RecordingState::idle());

    state.setLastTranscription(
        QStringLiteral("Meet me at the station at nine, and bring the tickets for the "
                       "afternoon train to the coast."));
    lookAtPopover(QStringLiteral("last-result"));

    // Without a model the banner says what is missing and offers the fix.
    harness.removeModels();
    lookAtPopover(QStringLiteral("no-model"));
    expectNoFindings();
}

} // namespace menuBarPopoverLayoutTests
} // namespace velmora
