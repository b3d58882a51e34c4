#pragma once

#include "Velmora/Views/Meetings/MeetingsPanel.h"

#include <QString>

class QHBoxLayout;

namespace velmora {

class VLLabel;

// The workspace header's statistics: how many meetings, their total time
// and the open action items, each a symbol, a plain number and a word, on a
// translucent panel.
class MeetingStatsBar : public MeetingsPanel {
    Q_OBJECT

public:
    MeetingStatsBar(int meetingCount, const QString& totalDurationLabel, int openActionItemCount,
                    QWidget* parent = nullptr);

    void setValues(int meetingCount, const QString& totalDurationLabel, int openActionItemCount);

private:
    struct Stat {
        VLLabel* value;
        VLLabel* label;
    };

    Stat addStat(QHBoxLayout& row, const QString& name, const QString& icon);

    Stat meetings_{};
    Stat duration_{};
    Stat openActions_{};
};

} // namespace velmora
