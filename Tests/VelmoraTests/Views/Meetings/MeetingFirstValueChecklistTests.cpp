/*
 * Builds the checklist widget from a plan and compares what it shows with that same plan, so the
 * expected texts come from the plan and are not spelled out here. Each test opens a design scope,
 * makes the widget, lays it out at a fixed width and then finds its parts by object name. Layout
 * has to come first, because row order, mark position and text wrapping are read from real
 * geometry.
 */
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingFirstValueChecklist.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "VelmoraTests/Views/AudioSources/AudioSourcesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

using test::child;

// The step rows in the order they stand, top to bottom.
QList<QWidget*> stepRows(const MeetingFirstValueChecklist& checklist) {
    // Rows are recognised by the prefix of their object name, so other widgets nested in the
    // checklist are passed over.
    QList<QWidget*> rows;
    for (QWidget* widget : checklist.findChildren<QWidget*>()) {
        if (widget->objectName().startsWith(QStringLiteral("checklistStep-"))) {
            rows.append(widget);
        }
    }
    // findChildren follows the object tree, not the screen. y() is relative to the parent, so this
    // order holds for sibling rows that have already been laid out.
    std::sort(rows.begin(), rows.end(),
              [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    return rows;
}

TEST(MeetingFirstValueChecklistTests, EveryStepInOrderWithAnOpenCircle) {
    const test::DesignSystemScope design;
    const MeetingFirstValuePlan& plan = MeetingFirstValuePlan::standard();
    MeetingFirstValueChecklist checklist(plan);
    test::showAtWidth(checklist, 300);

    EXPECT_EQ(child<VLLabel>(checklist, QStringLiteral("checklistHeadline"))->text(),
              plan.headline);
    test::expectWrapsFully(*child<VLLabel>(checklist, QStringLiteral("checklistDetail")));
    const QList<QWidget*> rows = stepRows(checklist);
    // Stops here on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(rows.size(), plan.steps.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const MeetingFirstValuePlan::Step& step = plan.steps[i];
        SCOPED_TRACE(step.id.toStdString());
        // The name is derived from the step's id, so this ties the row at position i to the step
        // at position i.
        EXPECT_EQ(rows[i]->objectName(), MeetingFirstValueChecklist::stepObjectName(step.id));
        EXPECT_EQ(child<VLLabel>(*rows[i], QStringLiteral("stepTitle"))->text(), step.title);
        // A step whose detail only repeats the plan's figures shows its title alone.
        const auto* detail = rows[i]->findChild<VLLabel*>(QStringLiteral("stepDetail"));
        if (plan.repeatsPlanFigures(step)) {
            EXPECT_EQ(detail, nullptr);
        } else {
            ASSERT_NE(detail, nullptr);
            EXPECT_EQ(detail->text(), step.detail);
            test::expectWrapsFully(*detail);
        }
        // Nothing done yet: one open circle per step, always the same.
        const QList<MeetingSymbolImage*> marks = rows[i]->findChildren<MeetingSymbolImage*>();
        // Has to hold before front() is used below.
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks.front()->symbol(), QStringLiteral("circle"));
        EXPECT_EQ(marks.front()->color(), VLColor::accent());
        EXPECT_EQ(marks.front()->size(), QSize(16, 16));
        // The mark sits a hairline below the top of the step's title.
        EXPECT_EQ(marks.front()->y(),
                  child<VLLabel>(*rows[i], QStringLiteral("stepTitle"))->y() + 1);
    }
    dantrel::test::saveScreenshot(checklist, QStringLiteral("MeetingFirstValueChecklist"));
}

TEST(MeetingFirstValueChecklistTests, APlanWithoutStepsShowsItsHeadingAlone) {
    const test::DesignSystemScope design;
    MeetingFirstValuePlan plan = MeetingFirstValuePlan::standard();
    // The plan is a copy, so clearing its steps leaves the standard plan as it was.
    plan.steps.clear();
    // A long text makes the wrapping check at 260 meaningful.
    plan.detail = test::longDetail();
    MeetingFirstValueChecklist checklist(plan);
    test::showAtWidth(checklist, 260);
    EXPECT_TRUE(stepRows(checklist).isEmpty());
    EXPECT_TRUE(checklist.findChildren<MeetingSymbolImage*>().isEmpty());
    test::expectWrapsFully(*child<VLLabel>(checklist, QStringLiteral("checklistDetail")));
    dantrel::test::saveScreenshot(checklist, QStringLiteral("MeetingFirstValueChecklist-no-steps"));
}

} // namespace
} // namespace velmora
