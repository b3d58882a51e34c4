/*
 * Shows the people, action items and topics of a meeting snapshot as stacked panels, or a single
 * placeholder card when all three lists are empty. Each new snapshot clears the column and builds
 * the widgets again, so no widget is updated in place and no snapshot is kept. Sections share one
 * helper that makes the titled panel, puts it in the column and returns it as the parent for the
 * entries. An empty list gets no panel and no heading.
 */
#include "MeetingIntelligenceView.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/Detail/MeetingCapsule.h"
#include "Velmora/Views/Meetings/Detail/MeetingMetaChip.h"
#include "Velmora/Views/Meetings/FlowLayout.h"
#include "Velmora/Views/Meetings/MeetingLayoutReset.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"
#include "Velmora/Views/Meetings/MeetingTextPresence.h"
#include "Velmora/Views/Meetings/MeetingsPanel.h"
#include "VelmoraCore/Meetings/Presentation/MeetingDetailPresentationSupport.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {
namespace {

// The opacity of a tinted capsule's background: topic chips and status badges draw their text in
// the full colour over 12 percent of the same colour.
constexpr double capsuleFillOpacity = 0.12;

// Lets the user select and copy the text with the mouse. The view's own labels are all made here,
// so headings and placeholder text can be selected as well as the entries.
VLLabel* selectableText(const QString& text, const QFont& font, const QColor& color,
                        QWidget* parent) {
    auto* label = new VLLabel(text, font, color, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Constructing the layout with this view installs it, so panels added later are laid out without
// further setup. The view stays blank, without even the placeholder, until the first snapshot is
// set.
MeetingIntelligenceView::MeetingIntelligenceView(QWidget* parent)
    : QWidget(parent), sections_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("meetingIntelligenceView"));
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(VLSpacing::xLarge);
}

void MeetingIntelligenceView::setSnapshot(const MeetingPresentationSnapshot& snapshot) {
    // Must come first: everything below only appends, so without it the sections of the previous
    // meeting would stay above the new ones.
    resetMeetingLayout(*sections_);
    if (!snapshot.participants.isEmpty()) {
        // The layout is created without a parent and gets one when entitySection adds it to the
        // panel's column. The section has to exist before the loop, because each chip takes it as
        // parent.
        auto* chips = new FlowLayout(VLSpacing::small);
        MeetingsPanel* section =
            entitySection(QStringLiteral("participantsSection"), QStringLiteral("Participants"),
                          QStringLiteral("person.2"), chips);
        for (const MeetingParticipant& participant : snapshot.participants) {
            chips->addWidget(participantChip(participant, section));
        }
    }
    // Rows stand one under another here, in snapshot order, where participants and topics flow as
    // chips.
    if (!snapshot.structuredActionItems.isEmpty()) {
        auto* rows = new QVBoxLayout;
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(VLSpacing::small);
        MeetingsPanel* section =
            entitySection(QStringLiteral("actionItemsSection"), QStringLiteral("Action Items"),
                          QStringLiteral("checklist"), rows);
        for (const MeetingActionItem& item : snapshot.structuredActionItems) {
            rows->addWidget(actionItemRow(item, section));
        }
    }
    if (!snapshot.topics.isEmpty()) {
        auto* chips = new FlowLayout(VLSpacing::small);
        MeetingsPanel* section =
            entitySection(QStringLiteral("topicsSection"), QStringLiteral("Topics Discussed"),
                          QStringLiteral("tag"), chips);
        for (const MeetingTopic& topic : snapshot.topics) {
            // A topic is a bare text capsule with no symbol, so the ready-made text form is
            // enough; the participant chip has to lay out its own row.
            MeetingCapsule* chip = MeetingCapsule::text(
                topic.name, VLFont::font(VLTypeSize::headline), VLColor::accent(),
                VLColor::withOpacity(VLColor::accent(), capsuleFillOpacity), VLSpacing::medium,
                VLSpacing::small, section);
            chip->setObjectName(QStringLiteral("topicChip"));
            chips->addWidget(chip);
        }
    }
    // Repeats the three conditions above, so the placeholder never appears beside a section. With
    // no participants and no action items but one topic, the topics panel stands alone. A new kind
    // of section must be added to this test too.
    if (snapshot.participants.isEmpty() && snapshot.structuredActionItems.isEmpty() &&
        snapshot.topics.isEmpty()) {
        sections_->addWidget(emptyCard());
    }
}

// Gives the badge colour of an action item. The switch covers the statuses without a default, so a
// new status needs a case here before it can be shown.
QColor MeetingIntelligenceView::statusColor(ActionItemStatus status) {
    switch (status) {
    case ActionItemStatus::open:
        return VLColor::processingBlue();
    case ActionItemStatus::completed:
        return VLColor::success();
    case ActionItemStatus::carried:
        return VLColor::warning();
    }
    Q_UNREACHABLE();
    return {};
}

// Builds a panel with a heading row over the given content and appends it to the view's column at
// once, so the order of calls is the order on screen. The content layout may still be empty at
// this point; entries added to it afterwards appear in the panel.
MeetingsPanel* MeetingIntelligenceView::entitySection(const QString& name, const QString& title,
                                                      const QString& icon, QLayout* content) {
    auto* section = new MeetingsPanel(VLSpacing::large, VLRadius::panel, this);
    section->setObjectName(name);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::medium);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(VLSpacing::small);
    heading->addWidget(new MeetingSymbolImage(icon, VLColor::textSecondary(), VLTypeSize::headline,
                                              VLTypeSize::headline + 3, section),
                       0, Qt::AlignVCenter);
    auto* titleLabel = selectableText(title, VLFont::font(VLTypeSize::callout, QFont::Medium),
                                      VLColor::textPrimary(), section);
    // This object name is the same in every section, so a lookup for one particular title has to
    // start from the panel, whose name is unique within the view.
    titleLabel->setObjectName(QStringLiteral("entitySectionTitle"));
    heading->addWidget(titleLabel, 0, Qt::AlignVCenter);
    // Takes up the spare width, which keeps the symbol and the title together at the leading edge.
    heading->addStretch(1);
    column->addLayout(heading);
    // Adding the layout hands its ownership to the column, so callers must not delete it or
    // install it elsewhere.
    column->addLayout(content);
    sections_->addWidget(section);
    return section;
}

QWidget* MeetingIntelligenceView::participantChip(const MeetingParticipant& participant,
                                                  QWidget* parent) {
    auto* chip = new MeetingCapsule(
        VLColor::withOpacity(VLColor::surfaceElevated(), MeetingsPanel::fillOpacity),
        VLSpacing::medium, VLSpacing::small, parent);
    chip->setObjectName(QStringLiteral("participantChip"));
    // The accessible name holds the participant's name alone; the role is not part of it.
    chip->setAccessibleName(participant.name);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::xSmall);
    // The user's own chip is told apart by a filled symbol in the primary colour; other
    // participants get the outline in the secondary text colour.
    auto* symbol = new MeetingSymbolImage(
        participant.isUser ? QStringLiteral("person.fill") : QStringLiteral("person"),
        participant.isUser ? VLColor::primary() : VLColor::textSecondary(), VLTypeSize::tag,
        VLTypeSize::tag + 2, chip);
    symbol->setObjectName(QStringLiteral("participantSymbol"));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* name = selectableText(participant.name, VLFont::font(VLTypeSize::headline),
                                VLColor::textPrimary(), chip);
    name->setObjectName(QStringLiteral("participantName"));
    row->addWidget(name, 0, Qt::AlignVCenter);
    // The role is optional and is dereferenced inside, so this check has to come first. Without a
    // role the chip ends after the name, with no gap left for one.
    if (isPresent(participant.role)) {
        auto* role =
            selectableText(*participant.role, VLFont::font(VLTypeSize::tag, QFont::DemiBold),
                           VLColor::textTertiary(), chip);
        role->setObjectName(QStringLiteral("participantRole"));
        row->addWidget(role, 0, Qt::AlignVCenter);
    }
    return chip;
}

// Lays out the status symbol on the left and a column on the right, with the item's text above a
// line of details. A carried item with an assignee but no deadline shows an empty circle, the
// text, the assignee chip and then a badge in the warning colour.
QWidget* MeetingIntelligenceView::actionItemRow(const MeetingActionItem& item, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("actionItemRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(VLSpacing::small, VLSpacing::small, VLSpacing::small,
                               VLSpacing::small);
    layout->setSpacing(VLSpacing::medium);
    // The symbol knows two states only: open and carried items share the empty circle, and the
    // badge further down is what separates them.
    const bool done = item.status == ActionItemStatus::completed;
    auto* status = new MeetingSymbolImage(done ? QStringLiteral("checkmark.circle.fill")
                                               : QStringLiteral("circle"),
                                          done ? VLColor::success() : VLColor::textTertiary(),
                                          VLTypeSize::callout, VLTypeSize::callout + 2, row);
    status->setObjectName(QStringLiteral("actionItemStatusSymbol"));
    // Aligned to the top so that the symbol stays beside the first line when a long text wraps.
    layout->addWidget(status, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xxSmall);
    auto* text =
        selectableText(item.text, VLFont::font(VLTypeSize::headline), VLColor::textPrimary(), row);
    text->setObjectName(QStringLiteral("actionItemText"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* meta = new QHBoxLayout;
    meta->setContentsMargins(0, 0, 0, 0);
    meta->setSpacing(VLSpacing::small);
    // Assignee and deadline are each left out when absent, while the badge is added in every case,
    // so the details line is never empty.
    if (isPresent(item.assigneeName)) {
        auto* assignee = new MeetingMetaChip(QStringLiteral("person"), *item.assigneeName,
                                             VLColor::primary(), row);
        assignee->setObjectName(QStringLiteral("actionItemAssignee"));
        meta->addWidget(assignee);
    }
    if (isPresent(item.deadline)) {
        auto* deadline = new MeetingMetaChip(QStringLiteral("calendar"), *item.deadline,
                                             VLColor::warning(), row);
        deadline->setObjectName(QStringLiteral("actionItemDeadline"));
        meta->addWidget(deadline);
    }
    // One colour serves both the badge's text and, thinned, its background, which keeps the two
    // matched for each status.
    const QColor color = statusColor(item.status);
    MeetingCapsule* badge =
        MeetingCapsule::text(MeetingDetailPresentationSupport::actionItemStatusText(item.status),
                             VLFont::font(VLTypeSize::tag, QFont::DemiBold), color,
                             VLColor::withOpacity(color, capsuleFillOpacity), VLSpacing::xSmall,
                             VLSpacing::xxSmall, row);
    badge->setObjectName(QStringLiteral("actionItemStatusBadge"));
    meta->addWidget(badge, 0, Qt::AlignVCenter);
    meta->addStretch(1);
    column->addLayout(meta);
    // The stretch gives the column all the width the symbol leaves, so the text wraps at the edge
    // of the row.
    layout->addLayout(column, 1);
    return row;
}

// Unlike entitySection, this only creates the card; the caller has to add it to the column. The
// card is a child of the view and is built again for each snapshot that has nothing to show.
QWidget* MeetingIntelligenceView::emptyCard() {
    auto* card = new MeetingsPanel(VLSpacing::large, VLRadius::panel, this);
    card->setObjectName(QStringLiteral("intelligenceEmptyCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::medium);
    auto* title =
        selectableText(emptyTitle.toString(), VLFont::font(VLTypeSize::callout, QFont::Medium),
                       VLColor::textPrimary(), card);
    title->setObjectName(QStringLiteral("intelligenceEmptyTitle"));
    column->addWidget(title);
    auto* detail = selectableText(emptyDetail.toString(), VLFont::font(VLTypeSize::headline),
                                  VLColor::textSecondary(), card);
    detail->setObjectName(QStringLiteral("intelligenceEmptyDetail"));
    detail->setWordWrap(true);
    column->addWidget(detail);
    return card;
}

} // namespace velmora
