/*
 * Shows three figures side by side and updates them in place. The constructor has addStat build
 * each one as a symbol with two empty labels and keeps pointers to those labels. It then writes
 * the two words that stay fixed and leaves everything else to setValues, which can be called again
 * later without rebuilding a widget.
 */
#include "MeetingStatsBar.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"

#include <QHBoxLayout>

namespace velmora {

MeetingStatsBar::MeetingStatsBar(int meetingCount, const QString& totalDurationLabel,
                                 int openActionItemCount, QWidget* parent)
    : MeetingsPanel(VLSpacing::large, VLRadius::panel, parent) {
    setObjectName(QStringLiteral("meetingStatsBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::xLarge);
    meetings_ = addStat(*row, QStringLiteral("meetingsStat"), QStringLiteral("person.2.wave.2"));
    duration_ = addStat(*row, QStringLiteral("durationStat"), QStringLiteral("clock"));
    openActions_ = addStat(*row, QStringLiteral("openActionsStat"), QStringLiteral("checklist"));
    // Spare width goes behind the last figure, so the three stay grouped at the left.
    row->addStretch(1);
    openActions_.label->setText(QStringLiteral("open actions"));
    duration_.label->setText(QStringLiteral("total"));
    // Has to follow the addStat calls: setValues writes through their label pointers, which are
    // null until then.
    setValues(meetingCount, totalDurationLabel, openActionItemCount);
}

void MeetingStatsBar::setValues(int meetingCount, const QString& totalDurationLabel,
                                int openActionItemCount) {
    // Plain digits: QString::number never groups thousands.
    meetings_.value->setText(QString::number(meetingCount));
    // Exactly 1 takes the singular, so 0 reads "0 meetings". This is the one word that changes
    // with its number, hence it is set here and not in the constructor.
    meetings_.label->setText(meetingCount == 1 ? QStringLiteral("meeting")
                                               : QStringLiteral("meetings"));
    duration_.value->setText(totalDurationLabel);
    openActions_.value->setText(QString::number(openActionItemCount));
}

// The given name goes on the container, while the labels inside have the same two names in every
// figure, so a lookup by name has to start from the right container.
MeetingStatsBar::Stat MeetingStatsBar::addStat(QHBoxLayout& row, const QString& name,
                                               const QString& icon) {
    auto* stat = new QWidget(this);
    stat->setObjectName(name);
    auto* content = new QHBoxLayout(stat);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(VLSpacing::small);
    const int glyph = VLTypeSize::headline;
    content->addWidget(new MeetingSymbolImage(icon, VLColor::primary(), glyph, glyph, stat), 0,
                       Qt::AlignVCenter);
    auto* value = new VLLabel(QString(), VLFont::font(VLTypeSize::headline, QFont::Medium),
                              VLColor::textPrimary(), stat);
    value->setObjectName(QStringLiteral("statValue"));
    auto* label =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), stat);
    label->setObjectName(QStringLiteral("statLabel"));
    content->addWidget(value, 0, Qt::AlignVCenter);
    content->addWidget(label, 0, Qt::AlignVCenter);
    row.addWidget(stat, 0, Qt::AlignVCenter);
    // These pointers do not own the labels: the container does, and the bar owns the container.
    return {value, label};
}

} // namespace velmora
