#pragma once

#include "Velmora/Views/Meetings/MeetingsPanel.h"
#include "VelmoraCore/Meetings/Presentation/MeetingFirstValuePlan.h"

namespace velmora {

// The steps of a first-value plan under its headline, each with an open
// circle. Nothing is ever ticked: the list is guidance, not progress.
class MeetingFirstValueChecklist : public MeetingsPanel {
    Q_OBJECT

public:
    explicit MeetingFirstValueChecklist(const MeetingFirstValuePlan& plan,
                                        QWidget* parent = nullptr);

    // The object name of the row that shows the step with `stepId`.
    static QString stepObjectName(const QString& stepId);
    // Shows or hides the plan's detail line, for a host that already says it.
    void setDetailVisible(bool visible);

private:
    QWidget* buildHeading(const MeetingFirstValuePlan& plan);
    QWidget* buildStep(const MeetingFirstValuePlan::Step& step);

    QWidget* detail_ = nullptr;
};

} // namespace velmora
