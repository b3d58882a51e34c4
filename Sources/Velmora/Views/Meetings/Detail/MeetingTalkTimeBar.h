#pragma once

#include "Velmora/Views/Meetings/MeetingsPanel.h"
#include "VelmoraCore/Meetings/Exports/SpeakerRatio.h"

#include <QColor>
#include <QList>

namespace velmora {

// Each speaker's share of a meeting's transcript: the caption "Talk time",
// a bar of one coloured segment per speaker and a legend with whole
// percentages.
class MeetingTalkTimeBar : public MeetingsPanel {
    Q_OBJECT

public:
    static constexpr int barHeight = 8;
    static constexpr int segmentGap = 2;

    explicit MeetingTalkTimeBar(QList<SpeakerRatio> ratios, QWidget* parent = nullptr);

    const QList<SpeakerRatio>& ratios() const { return ratios_; }
    // Primary, accent, warning, processing blue, then again from the start.
    static QColor speakerColor(qsizetype index);
    // Where each segment lies in the bar, at its current width.
    QList<QRectF> segmentRects() const;

private:
    const QList<SpeakerRatio> ratios_;
    QWidget* bar_;
};

} // namespace velmora
