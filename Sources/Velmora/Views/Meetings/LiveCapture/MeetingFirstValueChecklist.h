#pragma once

#include "Velmora/Views/Meetings/MeetingsPanel.h"
#include "VelmoraCore/Meetings/Presentation/MeetingFirstValuePlan.h"

#include <QHash>
#include <QStringList>

namespace velmora {

class MeetingSymbolImage;

// The steps of a first-value plan under its headline and detail, each with
// an open circle that turns into a tick once the step is done. A step whose
// detail only repeats the plan's figures shows its title alone.
class MeetingFirstValueChecklist : public MeetingsPanel {
    Q_OBJECT

public:
    explicit MeetingFirstValueChecklist(const MeetingFirstValuePlan& plan,
                                        QWidget* parent = nullptr);

    // The object name of the row that shows the step with `stepId`.
    static QString stepObjectName(const QString& stepId);
    // Shows or hides the plan's detail line, for a host that already says it.
    void setDetailVisible(bool visible);
    // Ticks the steps with these ids and opens every other one.
    void setCompletedSteps(const QStringList& stepIDs);
    QStringList completedSteps() const { return completed_; }

private:
    QWidget* buildHeading(const MeetingFirstValuePlan& plan);
    QWidget* buildStep(const MeetingFirstValuePlan& plan, const MeetingFirstValuePlan::Step& step);

    QWidget* detail_ = nullptr;
    QHash<QString, MeetingSymbolImage*> marks_;
    QStringList completed_;
};

} // namespace velmora
