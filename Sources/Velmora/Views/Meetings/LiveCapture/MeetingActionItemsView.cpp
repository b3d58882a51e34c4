#include "MeetingActionItemsView.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/Detail/MeetingMetaChip.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingCardHeader.h"
#include "Velmora/Views/Meetings/MeetingLayoutReset.h"
#include "Velmora/Views/Meetings/MeetingTextPresence.h"
#include "Velmora/Views/Meetings/MeetingsPanel.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Support/CountedNoun.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

constexpr int toggleSymbolSize = 16;

VLLabel* selectableText(const QString& text, const QFont& font, const QColor& color,
                        const QString& name, QWidget* parent) {
    auto* label = new VLLabel(text, font, color, parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QString MeetingActionItemsView::toRawValue(ActionItemStatusFilter filter) {
    switch (filter) {
    case ActionItemStatusFilter::all:
        return QStringLiteral("All");
    case ActionItemStatusFilter::open:
        return QStringLiteral("Open");
    case ActionItemStatusFilter::completed:
        return QStringLiteral("Completed");
    }
    Q_UNREACHABLE();
    return {};
}

MeetingActionItemsView::MeetingActionItemsView(MeetingCaptureStore& meetingStore,
                                               ContinuousClock& clock, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock), meetingStore_(meetingStore) {
    setObjectName(QStringLiteral("meetingActionItemsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::large);
    column->addWidget(buildHeader());
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(VLSpacing::small);
    column->addLayout(content_);
    column->addStretch(1);

    connect(&meetingStore_, &MeetingCaptureStore::meetingsChanged, this,
            &MeetingActionItemsView::refresh);
    refresh();
}

QWidget* MeetingActionItemsView::buildHeader() {
    VLLabel* title = selectableText(
        QStringLiteral("Action Items"), VLFont::font(VLTypeSize::callout, QFont::Medium),
        VLColor::textPrimary(), QStringLiteral("actionItemsTitle"), this);
    subtitle_ = selectableText(QString(), VLFont::font(VLTypeSize::body), VLColor::textSecondary(),
                               QStringLiteral("actionItemsSubtitle"), this);

    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("actionItemsFilter"));
    picker->setAccessibleName(QStringLiteral("Filter"));
    picker->setFixedWidth(filterPickerWidth);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    filterPicker_ = new QButtonGroup(picker);
    for (const ActionItemStatusFilter filter : allFilters) {
        auto* segment = new QPushButton(toRawValue(filter), picker);
        segment->setObjectName(QStringLiteral("actionItemsFilter_") + toRawValue(filter));
        segment->setCheckable(true);
        VLStyleSheet::applyBorderedButton(*segment, VLStyleSheet::ControlSize::small);
        VLPointerStyle::apply(*segment);
        filterPicker_->addButton(segment, static_cast<int>(filter));
        segments->addWidget(segment, 1);
    }
    connect(filterPicker_, &QButtonGroup::idClicked, this,
            [this](int id) { setStatusFilter(static_cast<ActionItemStatusFilter>(id)); });
    return MeetingCardHeader::make(*title, *subtitle_, *picker, Qt::AlignVCenter, this);
}

void MeetingActionItemsView::setStatusFilter(ActionItemStatusFilter filter) {
    statusFilter_ = filter;
    refresh();
}

bool MeetingActionItemsView::keeps(ActionItemStatusFilter filter, ActionItemStatus status) {
    switch (filter) {
    case ActionItemStatusFilter::all:
        return true;
    case ActionItemStatusFilter::open:
        return status == ActionItemStatus::open;
    case ActionItemStatusFilter::completed:
        return status == ActionItemStatus::completed;
    }
    Q_UNREACHABLE();
    return false;
}

QList<MeetingActionItemEntry> MeetingActionItemsView::allActionItems() const {
    return MeetingActionItemEntry::gather(meetingStore_.meetings());
}

QList<MeetingActionItemEntry> MeetingActionItemsView::filteredItems() const {
    QList<MeetingActionItemEntry> kept;
    for (const MeetingActionItemEntry& entry : allActionItems()) {
        if (keeps(statusFilter_, entry.item.status)) {
            kept.append(entry);
        }
    }
    return kept;
}

int MeetingActionItemsView::openCount() const {
    const QList<MeetingActionItemEntry> entries = allActionItems();
    return static_cast<int>(
        std::count_if(entries.cbegin(), entries.cend(), [](const MeetingActionItemEntry& entry) {
            return entry.item.status == ActionItemStatus::open;
        }));
}

void MeetingActionItemsView::toggleItemStatus(const MeetingActionItem& item) {
    const std::optional<MeetingCaptureRecord> meeting = meetingStore_.meeting(item.sourceMeetingID);
    if (!meeting.has_value()) {
        return;
    }
    const QList<MeetingActionItem> stored = meeting->actionItems();
    const bool present =
        std::any_of(stored.cbegin(), stored.cend(), [&item](const MeetingActionItem& candidate) {
            return candidate.id == item.id;
        });
    if (!present) {
        return;
    }
    MeetingActionItem replacement = item;
    replacement.status = item.status == ActionItemStatus::completed ? ActionItemStatus::open
                                                                    : ActionItemStatus::completed;
    // Applied to the stored record, so a change made meanwhile to another
    // of its items is kept.
    meetingStore_.modify(item.sourceMeetingID, [&replacement](MeetingCaptureRecord& record) {
        QList<MeetingActionItem> items = record.actionItems();
        const auto found =
            std::find_if(items.begin(), items.end(), [&replacement](const MeetingActionItem& c) {
                return c.id == replacement.id;
            });
        if (found != items.end()) {
            *found = replacement;
            record.setActionItems(items);
        }
    });
}

void MeetingActionItemsView::refresh() {
    if (QAbstractButton* segment = filterPicker_->button(static_cast<int>(statusFilter_))) {
        segment->setChecked(true);
    }
    subtitle_->setText(QString::number(openCount()) + QStringLiteral(" open across ") +
                       countedNoun(meetingStore_.meetings().size(), u"meeting", u"meetings"));
    resetMeetingLayout(*content_);
    const QList<MeetingActionItemEntry> entries = filteredItems();
    if (entries.isEmpty()) {
        content_->addWidget(buildEmptyState());
        return;
    }
    for (const MeetingActionItemEntry& entry : entries) {
        content_->addWidget(buildRow(entry));
    }
}

QWidget* MeetingActionItemsView::buildRow(const MeetingActionItemEntry& entry) {
    const MeetingActionItem& item = entry.item;
    const bool completed = item.status == ActionItemStatus::completed;
    auto* row = new MeetingsPanel(VLSpacing::medium, VLRadius::tile, this);
    row->setObjectName(QStringLiteral("actionItemRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VLSpacing::medium);

    auto* toggle = new QToolButton(row);
    toggle->setObjectName(QStringLiteral("actionItemToggle"));
    toggle->setAutoRaise(true);
    toggle->setIcon(SymbolIcon::icon(
        completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
        completed ? VLColor::success() : VLColor::textTertiary(), toggleSymbolSize));
    toggle->setIconSize(QSize(toggleSymbolSize, toggleSymbolSize));
    toggle->setAccessibleName(completed ? QStringLiteral("Reopen") : QStringLiteral("Complete"));
    VLPointerStyle::apply(*toggle);
    connect(toggle, &QToolButton::clicked, this, [this, item] { toggleItemStatus(item); });
    layout->addWidget(toggle, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);
    QFont textFont = VLFont::font(VLTypeSize::headline);
    textFont.setStrikeOut(completed);
    auto* text = selectableText(item.text, textFont,
                                completed ? VLColor::textTertiary() : VLColor::textPrimary(),
                                QStringLiteral("actionItemText"), row);
    text->setWordWrap(true);
    column->addWidget(text);

    auto* meta = new QHBoxLayout;
    meta->setContentsMargins(0, 0, 0, 0);
    meta->setSpacing(VLSpacing::medium);
    auto* source = new MeetingMetaChip(QStringLiteral("bubble.left.and.bubble.right"),
                                       entry.meetingTitle, VLColor::textTertiary(), row);
    source->setObjectName(QStringLiteral("actionItemSourceMeeting"));
    source->label().setElided(true);
    meta->addWidget(source, 0, Qt::AlignVCenter);
    if (isPresent(item.assigneeName)) {
        auto* assignee = new MeetingMetaChip(QStringLiteral("person"), *item.assigneeName,
                                             VLColor::primary(), row);
        assignee->setObjectName(QStringLiteral("actionItemAssignee"));
        meta->addWidget(assignee, 0, Qt::AlignVCenter);
    }
    if (isPresent(item.deadline)) {
        auto* deadline = new MeetingMetaChip(QStringLiteral("calendar"), *item.deadline,
                                             VLColor::warning(), row);
        deadline->setObjectName(QStringLiteral("actionItemDeadline"));
        meta->addWidget(deadline, 0, Qt::AlignVCenter);
    }
    meta->addStretch(1);
    column->addLayout(meta);
    layout->addLayout(column, 1);
    return row;
}

QWidget* MeetingActionItemsView::buildEmptyState() {
    auto* box = new MeetingsPanel(VLSpacing::large, VLRadius::panel, this);
    box->setObjectName(QStringLiteral("actionItemsEmptyState"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);
    column->addWidget(selectableText(statusFilter_ == ActionItemStatusFilter::open
                                         ? QStringLiteral("No open action items")
                                         : QStringLiteral("No action items found"),
                                     VLFont::font(VLTypeSize::headline), VLColor::textSecondary(),
                                     QStringLiteral("actionItemsEmptyTitle"), box));
    auto* explanation =
        selectableText(emptyExplanation, VLFont::font(VLTypeSize::body), VLColor::textTertiary(),
                       QStringLiteral("actionItemsEmptyExplanation"), box);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    return box;
}

} // namespace velmora
