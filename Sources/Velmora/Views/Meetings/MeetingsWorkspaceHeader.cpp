/*
 * Stacks a row of titles and controls above a statistics bar. The constructor builds all the child
 * widgets once, and the two setters afterwards change only the button's tooltip and the bar's
 * visibility and numbers. A click on the import button goes straight to the callback given at
 * construction.
 */
#include "MeetingsWorkspaceHeader.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/MeetingStatsBar.h"
#include "Velmora/Views/Meetings/MeetingsAvailabilityBadge.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

MeetingsWorkspaceHeader::MeetingsWorkspaceHeader(const QString& badgeTitle, const QColor& badgeTint,
                                                 std::function<void()> onImport, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("meetingsWorkspaceHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::large);

    // The nested layouts start without a parent and are taken over by addLayout(); the widgets
    // name this header as their parent themselves.
    auto* top = new QHBoxLayout;
    top->setSpacing(VLSpacing::large);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(VLSpacing::xSmall);
    auto* title =
        new VLLabel(QStringLiteral("Meetings"),
                    VLFont::font(VLTypeSize::largeTitle, QFont::Bold, VLFont::Design::rounded),
                    VLColor::textPrimary(), this);
    title->setObjectName(QStringLiteral("meetingsTitle"));
    auto* subtitle = new VLLabel(QStringLiteral("Meeting recordings, summaries, and action items."),
                                 VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    subtitle->setObjectName(QStringLiteral("meetingsSubtitle"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    // The stretch takes up spare height, so the titles stay at the top when the right-hand column
    // is taller. The one in that column does the same in the opposite case.
    titles->addStretch(1);
    // A stretch factor of 1 against the default 0 gives the spare width to the titles and pushes
    // the badge and button to the right edge.
    top->addLayout(titles, 1);

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(VLSpacing::small);
    auto* badge = new MeetingsAvailabilityBadge(badgeTitle, badgeTint, this);
    badge->setObjectName(QStringLiteral("meetingsAvailabilityBadge"));
    trailing->addWidget(badge, 0, Qt::AlignRight);
    importButton_ = new QPushButton(QStringLiteral("Import meeting recording"), this);
    importButton_->setObjectName(QStringLiteral("importMeetingRecordingButton"));
    VLStyleSheet::applyProminentButton(*importButton_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*importButton_);
    trailing->addWidget(importButton_, 0, Qt::AlignRight);
    trailing->addStretch(1);
    top->addLayout(trailing);
    column->addLayout(top);

    // The zeros are placeholders. Without the explicit hide() the bar would appear together with
    // the header, before any statistics were set.
    statsBar_ = new MeetingStatsBar(0, QString(), 0, this);
    statsBar_->setObjectName(QStringLiteral("meetingStatsBar"));
    statsBar_->hide();
    column->addWidget(statsBar_, 0, Qt::AlignLeft);

    connect(importButton_, &QPushButton::clicked, this, [onImport = std::move(onImport)] {
        // Calling an empty std::function throws, so a header built without a callback ignores the
        // click.
        if (onImport) {
            onImport();
        }
    });
    // Gives the tooltip its "(not set)" form until a chord arrives; it needs importButton_ to
    // exist already.
    setImportChord(std::nullopt);
}

void MeetingsWorkspaceHeader::setImportChord(const std::optional<QString>& chord) {
    // Only a missing chord reads "not set"; a chord that is present but empty would leave bare
    // brackets.
    importButton_->setToolTip(QStringLiteral("Import a meeting recording (") +
                              chord.value_or(QStringLiteral("not set")) + u')');
}

// The bar is shown for any value, even one with a count of 0, so the caller decides when there is
// nothing to show. Without a value the old numbers stay in the hidden bar.
void MeetingsWorkspaceHeader::setStatistics(const std::optional<Statistics>& statistics) {
    statsBar_->setVisible(statistics.has_value());
    if (statistics) {
        statsBar_->setValues(statistics->meetingCount, statistics->totalDurationLabel,
                             statistics->openActionItemCount);
    }
}

} // namespace velmora
