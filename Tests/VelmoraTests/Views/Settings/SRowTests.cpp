/*
 * Checks a settings row's insets and its hover fill, using two rows in one window so that a hover
 * on one can be shown to leave the other alone. Enter and leave events are sent directly, and a
 * manual clock moves the fade, so no real time has to pass.
 */
#include "Design/ComponentTestSupport.h"
#include "Support/ManualClock.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Settings/SRow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

class SRowTests : public ::testing::Test {
protected:
    SRowTests() {
        window.resize(400, 200);
        auto* column = new QVBoxLayout(&window);
        // One row is built from a widget and the other from a layout, and both must end up with
        // the same insets.
        first = new SRow(new QLabel(QStringLiteral("First")), nullptr, clock);
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QStringLiteral("Second")));
        line->addStretch(1);
        second = new SRow(line, nullptr, clock);
        column->addWidget(first);
        column->addWidget(second);
        window.show();
        QCoreApplication::processEvents();
    }

    // Declared before the window, whose layout takes over the rows, so the clock outlives the rows
    // that refer to it.
    dantrel::test::ManualClock clock;
    QWidget window;
    SRow* first = nullptr;
    SRow* second = nullptr;
};

TEST_F(SRowTests, ContentFillsTheRowInsideItsInsets) {
    const QMargins insets = first->layout()->contentsMargins();
    EXPECT_EQ(insets, QMargins(4, 8, 4, 8));
    EXPECT_EQ(second->layout()->contentsMargins(), QMargins(4, 8, 4, 8));
    auto* label = first->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), first->rect().marginsRemoved(insets));
    EXPECT_EQ(first->fillColor().alpha(), 0);
}

TEST_F(SRowTests, HoverFadesTheHalfSurfaceFillInAndOutForThatRowOnly) {
    test::sendEnter(*first);
    EXPECT_TRUE(first->isHovered());
    EXPECT_FALSE(second->isHovered());
    // 50 ms lies inside the fade and 2 s well past its end.
    clock.advance(50ms);
    const double partway = first->highlight();
    EXPECT_GT(partway, 0.0);
    EXPECT_LT(partway, 1.0);
    clock.advance(2s);
    EXPECT_DOUBLE_EQ(first->highlight(), 1.0);
    EXPECT_EQ(first->fillColor().rgb(), VLColor::surface().rgb());
    // The full highlight has half the surface colour's alpha, and the tolerance leaves room for
    // rounding in the colour channel.
    EXPECT_NEAR(first->fillColor().alphaF(), 0.5 * VLColor::surface().alphaF(), 0.003);
    EXPECT_EQ(second->fillColor().alpha(), 0);

    test::sendLeave(*first);
    EXPECT_FALSE(first->isHovered());
    clock.advance(50ms);
    EXPECT_GT(first->highlight(), 0.0);
    EXPECT_LT(first->highlight(), 1.0);
    clock.advance(2s);
    EXPECT_EQ(first->fillColor().alpha(), 0);
}

} // namespace
} // namespace velmora
