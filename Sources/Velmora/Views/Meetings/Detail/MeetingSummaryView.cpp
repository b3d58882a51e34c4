/*
 * Builds the Summary tab as a column of cards that is thrown away and built again for each
 * snapshot. The summary card and the list sections start from the same card helper and fill its
 * column, and their text comes from one selectable label helper. No snapshot is kept, so a change
 * shows only after setSnapshot is called again.
 */
#include "MeetingSummaryView.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/MeetingLayoutReset.h"
#include "Velmora/Views/Meetings/MeetingsPanel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {
namespace {

VLLabel* selectableText(const QString& text, const QFont& font, const QColor& color,
                        QWidget* parent) {
    auto* label = new VLLabel(text, font, color, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Callers fetch this column back through panel->layout() and cast it to QVBoxLayout, so the layout
// type must not change without changing them.
MeetingsPanel* card(const QString& name, QWidget* parent) {
    auto* panel = new MeetingsPanel(VLSpacing::xLarge, VLRadius::panel, parent);
    panel->setObjectName(name);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);
    return panel;
}

} // namespace

MeetingSummaryView::MeetingSummaryView(QWidget* parent)
    : QWidget(parent), cards_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("meetingSummaryView"));
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(VLSpacing::large);
}

void MeetingSummaryView::setSnapshot(const MeetingPresentationSnapshot& snapshot) {
    // The old cards must go first, since the calls below only append; without this a second
    // snapshot would show ten cards.
    resetMeetingLayout(*cards_);
    cards_->addWidget(summaryCard(snapshot));
    cards_->addWidget(summarySection(QStringLiteral("Action items"), snapshot.actionItems));
    cards_->addWidget(summarySection(QStringLiteral("Decisions"), snapshot.decisions));
    cards_->addWidget(summarySection(QStringLiteral("Risks"), snapshot.risks));
    cards_->addWidget(summarySection(QStringLiteral("Open questions"), snapshot.openQuestions));
}

QWidget* MeetingSummaryView::summaryCard(const MeetingPresentationSnapshot& snapshot) {
    MeetingsPanel* panel = card(QStringLiteral("summaryCard"), this);
    auto* column = static_cast<QVBoxLayout*>(panel->layout());
    auto* caption =
        selectableText(QStringLiteral("Summary"), VLFont::font(VLTypeSize::callout, QFont::Medium),
                       VLColor::textPrimary(), panel);
    caption->setObjectName(QStringLiteral("summaryCaption"));
    column->addWidget(caption);
    // summaryText is shown even when hasSummary is false; only the fainter colour then sets it
    // apart from a real summary.
    auto* text = selectableText(
        snapshot.summaryText, VLFont::font(VLTypeSize::headline),
        snapshot.hasSummary ? VLColor::textSecondary() : VLColor::textTertiary(), panel);
    text->setObjectName(QStringLiteral("summaryText"));
    column->addWidget(text);
    return panel;
}

// Returns a card even for an empty list, so the section keeps its place and heading and says that
// nothing was captured.
QWidget* MeetingSummaryView::summarySection(const QString& title, const QStringList& items) {
    MeetingsPanel* panel = card(QStringLiteral("summarySection"), this);
    panel->setAccessibleName(title);
    auto* column = static_cast<QVBoxLayout*>(panel->layout());
    auto* heading = selectableText(title, VLFont::font(VLTypeSize::callout, QFont::Medium),
                                   VLColor::textPrimary(), panel);
    heading->setObjectName(QStringLiteral("summarySectionTitle"));
    column->addWidget(heading);
    if (items.isEmpty()) {
        auto* empty = selectableText(emptyListText.toString(), VLFont::font(VLTypeSize::body),
                                     VLColor::textTertiary(), panel);
        empty->setObjectName(QStringLiteral("summarySectionEmpty"));
        column->addWidget(empty);
        return panel;
    }
    // The items get a column of their own, so their spacing can differ from the gap between
    // heading and list.
    auto* list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(VLSpacing::xSmall);
    for (const QString& item : items) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(VLSpacing::xSmall);
        // Made directly as a VLLabel, so it does not get the wrapping and mouse selection that
        // selectableText turns on.
        auto* bullet = new VLLabel(QStringLiteral("\u2022"), VLFont::font(VLTypeSize::headline),
                                   VLColor::primary(), panel);
        bullet->setObjectName(QStringLiteral("summaryBullet"));
        // Top alignment keeps the bullet beside the first line when the item wraps over several.
        row->addWidget(bullet, 0, Qt::AlignTop);
        auto* text = selectableText(item, VLFont::font(VLTypeSize::headline),
                                    VLColor::textSecondary(), panel);
        text->setObjectName(QStringLiteral("summaryItem"));
        // The stretch gives the text the width left by the bullet.
        row->addWidget(text, 1, Qt::AlignTop);
        list->addLayout(row);
    }
    column->addLayout(list);
    return panel;
}

} // namespace velmora
