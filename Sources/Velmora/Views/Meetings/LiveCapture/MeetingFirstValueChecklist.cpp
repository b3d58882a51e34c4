#include "MeetingFirstValueChecklist.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int markFrame = 16;

VLLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& color,
                       const QString& name, QWidget* parent) {
    auto* label = new VLLabel(text, font, color, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

MeetingFirstValueChecklist::MeetingFirstValueChecklist(const MeetingFirstValuePlan& plan,
                                                       QWidget* parent)
    : MeetingsPanel(VLSpacing::medium, VLRadius::tile, parent) {
    setObjectName(QStringLiteral("firstValueChecklist"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::medium);
    column->addWidget(buildHeading(plan));
    if (!plan.steps.isEmpty()) {
        auto* steps = new QVBoxLayout;
        steps->setSpacing(VLSpacing::small);
        for (const MeetingFirstValuePlan::Step& step : plan.steps) {
            steps->addWidget(buildStep(plan, step));
        }
        column->addLayout(steps);
    }
}

QString MeetingFirstValueChecklist::stepObjectName(const QString& stepId) {
    return QStringLiteral("checklistStep-") + stepId;
}

QWidget* MeetingFirstValueChecklist::buildHeading(const MeetingFirstValuePlan& plan) {
    auto* heading = new QWidget(this);
    auto* column = new QVBoxLayout(heading);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xxSmall);
    column->addWidget(wrappingLabel(plan.headline, VLFont::font(VLTypeSize::body, QFont::DemiBold),
                                    VLColor::textPrimary(), QStringLiteral("checklistHeadline"),
                                    heading));
    detail_ = wrappingLabel(plan.detail, VLFont::font(VLTypeSize::caption),
                            VLColor::textSecondary(), QStringLiteral("checklistDetail"), heading);
    column->addWidget(detail_);
    return heading;
}

void MeetingFirstValueChecklist::setDetailVisible(bool visible) {
    detail_->setVisible(visible);
}

void MeetingFirstValueChecklist::setCompletedSteps(const QStringList& stepIDs) {
    completed_ = stepIDs;
    for (auto mark = marks_.cbegin(); mark != marks_.cend(); ++mark) {
        const bool done = stepIDs.contains(mark.key());
        mark.value()->setSymbol(done ? QStringLiteral("checkmark.circle.fill")
                                     : QStringLiteral("circle"),
                                done ? VLColor::success() : VLColor::accent());
        mark.value()->parentWidget()->setAccessibleName(
            done ? mark.value()->parentWidget()->property("stepTitle").toString() +
                       QStringLiteral(", done")
                 : mark.value()->parentWidget()->property("stepTitle").toString());
    }
}

QWidget* MeetingFirstValueChecklist::buildStep(const MeetingFirstValuePlan& plan,
                                               const MeetingFirstValuePlan::Step& step) {
    auto* row = new QWidget(this);
    row->setObjectName(stepObjectName(step.id));
    row->setAccessibleName(step.title);
    row->setProperty("stepTitle", step.title);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);
    // The open circle sits a hairline low, level with the title's first line.
    auto* mark = new QVBoxLayout;
    mark->setContentsMargins(0, VLSpacing::hairline, 0, 0);
    auto* image = new MeetingSymbolImage(QStringLiteral("circle"), VLColor::accent(),
                                         VLTypeSize::body, markFrame, row);
    image->setObjectName(QStringLiteral("stepMark"));
    marks_.insert(step.id, image);
    mark->addWidget(image);
    mark->addStretch(1);
    line->addLayout(mark);
    auto* text = new QVBoxLayout;
    text->setSpacing(VLSpacing::xxSmall);
    text->addWidget(wrappingLabel(step.title, VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                                  VLColor::textPrimary(), QStringLiteral("stepTitle"), row));
    if (!plan.repeatsPlanFigures(step)) {
        text->addWidget(wrappingLabel(step.detail, VLFont::font(VLTypeSize::caption),
                                      VLColor::textTertiary(), QStringLiteral("stepDetail"), row));
    }
    line->addLayout(text, 1);
    return row;
}

} // namespace velmora
