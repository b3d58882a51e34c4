#pragma once

#include "Velmora/Design/VLCard.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingActionItemEntry.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QString>

#include <array>

class QButtonGroup;
class QVBoxLayout;

namespace velmora {

class MeetingCaptureStore;
class VLLabel;

// The action items of every meeting the store lists, newest first, each
// with the meeting it came from, its assignee and its deadline; filtered by
// status (open by default) and ticked off or reopened in place. A toggle is
// written into the owning meeting and saved at once; everything shown is
// read again from the store's list whenever it changes.
class MeetingActionItemsView final : public VLCard {
    Q_OBJECT

public:
    // The raw values are the segment titles.
    enum class ActionItemStatusFilter { all, open, completed };
    static constexpr std::array allFilters{ActionItemStatusFilter::all,
                                           ActionItemStatusFilter::open,
                                           ActionItemStatusFilter::completed};
    static QString toRawValue(ActionItemStatusFilter filter);

    static constexpr int filterPickerWidth = 240;
    static inline const QString emptyExplanation =
        QStringLiteral("Action items are extracted automatically from meeting transcripts. "
                       "Record or import a meeting to see them here.");

    explicit MeetingActionItemsView(MeetingCaptureStore& meetingStore, ContinuousClock& clock,
                                    QWidget* parent = nullptr);

    ActionItemStatusFilter statusFilter() const { return statusFilter_; }
    void setStatusFilter(ActionItemStatusFilter filter);

    QList<MeetingActionItemEntry> allActionItems() const;
    QList<MeetingActionItemEntry> filteredItems() const;
    // Open items of every listed meeting, whatever the filter.
    int openCount() const;

    // Open or carried becomes completed, completed becomes open, in the
    // item's meeting, which is saved. Nothing changes when the meeting or
    // the item is gone.
    void toggleItemStatus(const MeetingActionItem& item);

private:
    static bool keeps(ActionItemStatusFilter filter, ActionItemStatus status);
    QWidget* buildHeader();
    QWidget* buildRow(const MeetingActionItemEntry& entry);
    QWidget* buildEmptyState();
    void refresh();

    MeetingCaptureStore& meetingStore_;
    ActionItemStatusFilter statusFilter_ = ActionItemStatusFilter::open;
    VLLabel* subtitle_ = nullptr;
    QButtonGroup* filterPicker_ = nullptr;
    QVBoxLayout* content_ = nullptr;
};

} // namespace velmora
