#pragma once

#include "Velmora/Views/Meetings/Detail/MeetingExportSavePanel.h"
#include "VelmoraCore/Models/MeetingCaptureRecord.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"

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
class VLLabel;

// The meetings list: "Recent meetings" with their number, then one row per
// meeting in the order given. A click selects the meeting; each row's
// context menu copies the meeting as Markdown, exports it as a Markdown file
// or asks the host to delete it. The card keeps no meetings of its own and
// writes nothing but the selection, through onSelect.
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

    explicit MeetingListCard(Actions actions, QWidget* parent = nullptr);

    // Rebuilds the rows.
    void setMeetings(const QList<MeetingCaptureRecord>& meetings,
                     const std::optional<QUuid>& selectedID);
    // Marks the row of `selectedID` (none marks no row).
    void setSelectedID(const std::optional<QUuid>& selectedID);

    const QList<MeetingListRow*>& rows() const { return rows_; }
    // The menu a row opens, for the meeting at `index`.
    QMenu* makeContextMenu(qsizetype index, QWidget* parent);
    void copyMeeting(const MeetingCaptureRecord& meeting) const;

private:
    Actions actions_;
    VLCard* card_;
    VLLabel* count_;
    QVBoxLayout* rowsLayout_;
    QList<MeetingCaptureRecord> meetings_;
    QList<MeetingListRow*> rows_;
};

} // namespace velmora
