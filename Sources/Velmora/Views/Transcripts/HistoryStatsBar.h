#pragma once

#include "VelmoraCore/Library/Exports/TranscriptExportFormat.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace velmora {

class StatBadge;

// Totals of the listed library and its menu: six exports and "Delete All".
class HistoryStatsBar : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(TranscriptExportFormat)> onExport;
        std::function<void()> onDeleteAll;
    };

    // Shows the given totals at once; later changes roll in.
    HistoryStatsBar(Actions actions, qint64 totalRecordings, qint64 totalWords,
                    const QString& totalDurationLabel, ContinuousClock& clock,
                    QWidget* parent = nullptr);

    void setTotals(qint64 totalRecordings, qint64 totalWords, const QString& totalDurationLabel);
    QMenu* menu() const { return menu_; }

private:
    StatBadge* total_;
    StatBadge* words_;
    StatBadge* time_;
    QMenu* menu_;
};

} // namespace velmora
