#pragma once

#include "Velmora/Views/Meetings/Detail/MeetingExportSavePanel.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace velmora {

class MeetingListRow;
class VLCard;
class VLRevealSentinel;
class VLLabel;

// The meetings list: "Recent meetings" with their number, then one row per
// meeting in the order given. Rows are built a batch at a time, the next
// batch when a scroll reaches the end of the built ones, so a long library
// opens and searches without laying out rows nobody sees. New meetings keep
// the rows that still read the same and the depth built so far. A click selects the meeting; each
// row's context menu copies the meeting as Markdown, exports it as a Markdown file or asks the host
// to delete it. The card keeps no meetings of its own and writes nothing but the selection, through
// onSelect.
class MeetingListCard : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const QUuid&)> onSelect;
        std::function<void(const MeetingCaptureRecord&)> onRequestDelete;
        // The desktop clipboard when empty.
        std::function<void(const QString&)> copyText;
        // The real save panel when empty.
        MeetingExportSavePanel::Presenter presentSavePanel;
        std::function<QDateTime()> now;
        LocalizedDateFormatter dates = LocalizedDateFormatter::current();
    };

    explicit MeetingListCard(Actions actions, ContinuousClock& clock, QWidget* parent = nullptr);

    // Rows built at once, and at each reveal of the list's end.
    static constexpr qsizetype rowBatch = 25;

    // Shows these meetings.
    void setMeetings(const QList<MeetingCaptureRecord>& meetings,
                     const std::optional<QUuid>& selectedID);
    // Marks the row of `selectedID` (none marks no row).
    void setSelectedID(const std::optional<QUuid>& selectedID);

    // The rows built so far, in the meetings' order.
    const QList<MeetingListRow*>& rows() const { return rows_; }
    qsizetype meetingCount() const { return meetings_.size(); }
    // Builds the next batch of rows, if any are left.
    void buildMoreRows();
    // The menu a row opens, for the meeting at `index`.
    QMenu* makeContextMenu(qsizetype index, QWidget* parent);
    void copyMeeting(const MeetingCaptureRecord& meeting) const;

private:
    // Builds rows until `end` rows exist.
    void buildRows(qsizetype end);
    bool showsTheSame(const MeetingCaptureRecord& shown, const MeetingCaptureRecord& meeting,
                      const QDateTime& now) const;

    Actions actions_;
    VLCard* card_;
    VLLabel* count_;
    QVBoxLayout* rowsLayout_;
    VLRevealSentinel* moreRows_;
    QList<MeetingCaptureRecord> meetings_;
    std::optional<QUuid> selectedID_;
    QDateTime builtAt_;
    QList<MeetingListRow*> rows_;
};

} // namespace velmora
