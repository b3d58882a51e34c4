#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace velmora {

class MeetingStatsBar;
class MeetingsAvailabilityBadge;

// The top of the meetings workspace: "Meetings" over its subtitle, the
// availability badge and "Import meeting recording" on the right, and
// below them the statistics while any meeting is listed.
class MeetingsWorkspaceHeader : public QWidget {
    Q_OBJECT

public:
    struct Statistics {
        int meetingCount = 0;
        QString totalDurationLabel;
        int openActionItemCount = 0;
    };

    MeetingsWorkspaceHeader(const QString& badgeTitle, const QColor& badgeTint,
                            std::function<void()> onImport, QWidget* parent = nullptr);

    // "Import a meeting recording (<chord>)", "(not set)" without one.
    void setImportChord(const std::optional<QString>& chord);
    // None hides the statistics.
    void setStatistics(const std::optional<Statistics>& statistics);

    QPushButton& importButton() const { return *importButton_; }
    MeetingStatsBar* statsBar() const { return statsBar_; }

private:
    QPushButton* importButton_;
    MeetingStatsBar* statsBar_;
};

} // namespace velmora
