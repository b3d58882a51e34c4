/*
 * Shows a leading part of the meetings as rows: the row at an index belongs to the meeting at that
 * index, and there may be fewer rows than meetings. setMeetings takes a new list, keeps the
 * leading rows that would look unchanged and has buildRows make the others, while the sentinel
 * below the rows asks buildMoreRows for a further batch. A click only reports the meeting through
 * onSelect; the marking changes when setSelectedID or setMeetings is called. Copy and export take
 * their snapshot when the action runs, not when the row was built.
 */
#include "MeetingListCard.h"

#include "Velmora/Design/Motion/VLRevealSentinel.h"
#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLClipboard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/Detail/MeetingMarkdownExporter.h"
#include "Velmora/Views/Meetings/MeetingListRow.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

MeetingListCard::MeetingListCard(Actions actions, ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("meetingListCard"));
    // With this default in place, the code below calls actions_.now without checking it.
    if (!actions_.now) {
        actions_.now = [] {
            return QDateTime::currentDateTimeUtc();
        };
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new VLCard(VLCard::CardElevation::standard, this, clock);
    outer->addWidget(card_);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::medium);

    auto* header = new QHBoxLayout;
    header->addWidget(new VLLabel(QStringLiteral("Recent meetings"),
                                  VLFont::font(VLTypeSize::title, QFont::DemiBold),
                                  VLColor::textPrimary(), card_));
    header->addStretch(1);
    count_ = new VLLabel(QStringLiteral("0"), VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                         VLColor::textSecondary(), card_);
    count_->setObjectName(QStringLiteral("meetingListCount"));
    header->addWidget(count_);
    column->addLayout(header);

    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(VLSpacing::small);
    column->addLayout(rowsLayout_);
    moreRows_ = new VLRevealSentinel([this] { buildMoreRows(); }, card_);
    moreRows_->setObjectName(QStringLiteral("meetingListMoreRows"));
    column->addWidget(moreRows_);
    column->addStretch(1);
}

void MeetingListCard::setMeetings(const QList<MeetingCaptureRecord>& meetings,
                                  const std::optional<QUuid>& selectedID) {
    const QDateTime now = actions_.now();
    // A refetch mostly lists the same meetings: rows that would read the
    // same are kept instead of being built again.
    qsizetype kept = 0;
    // Stops at the first difference, because rows and meetings are matched by index. Going from A,
    // B, C to A, X, C gives kept = 1, and the row of C is built again although C did not change.
    while (kept < rows_.size() && kept < meetings.size() &&
           showsTheSame(meetings_.at(kept), meetings.at(kept), now)) {
        ++kept;
    }
    for (MeetingListRow* row : rows_.sliced(kept)) {
        // This may run inside a row's own click, through onSelect, so the row must outlive the
        // call. Hiding it takes it out of sight and out of the layout until it is deleted.
        row->hide();
        row->deleteLater();
    }
    // As deep as before, so the page keeps its scroll position.
    const qsizetype depth = std::max(rows_.size(), rowBatch);
    rows_.resize(kept);
    meetings_ = meetings;
    // This holds for the kept rows too: showsTheSame found that their placeholder reads the same
    // at both times.
    builtAt_ = now;
    count_->setText(QString::number(meetings.size()));
    // Comes after rows_ and meetings_ are replaced, since it looks up a meeting for each remaining
    // row, and before buildRows, which reads selectedID_ for the new ones.
    setSelectedID(selectedID);
    buildRows(std::min(meetings_.size(), depth));
}

bool MeetingListCard::showsTheSame(const MeetingCaptureRecord& shown,
                                   const MeetingCaptureRecord& meeting,
                                   const QDateTime& now) const {
    // A processing meeting's placeholder counts the time since it started.
    return shown == meeting && MeetingPresentationSupport::transcriptPlaceholder(shown, builtAt_) ==
                                   MeetingPresentationSupport::transcriptPlaceholder(meeting, now);
}

void MeetingListCard::buildMoreRows() {
    // With 60 meetings and 50 rows the end is min(60, 75) = 60, so the last batch is short. With
    // none left, the end equals the present count and no row is added.
    buildRows(std::min(meetings_.size(), rows_.size() + rowBatch));
}

void MeetingListCard::buildRows(qsizetype end) {
    for (qsizetype index = rows_.size(); index < end; ++index) {
        const MeetingCaptureRecord& meeting = meetings_.at(index);
        auto* row =
            new MeetingListRow(meeting, selectedID_ == meeting.id, builtAt_, actions_.dates, card_);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &MeetingListRow::clicked, this, [this, id = meeting.id] {
            if (actions_.onSelect) {
                actions_.onSelect(id);
            }
        });
        // The index stays right while the row is in rows_, as setMeetings keeps a row only in its
        // old place.
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, row, index](const QPoint& position) {
                    QMenu* menu = makeContextMenu(index, this);
                    // popup returns at once, so the menu has to outlive this handler and deletes
                    // itself when closed.
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->popup(row->mapToGlobal(position));
                });
        rowsLayout_->addWidget(row);
        rows_.append(row);
    }
    if (rows_.size() < meetings_.size()) {
        moreRows_->arm();
    } else {
        moreRows_->disarm();
    }
}

void MeetingListCard::setSelectedID(const std::optional<QUuid>& selectedID) {
    selectedID_ = selectedID;
    for (qsizetype index = 0; index < rows_.size(); ++index) {
        rows_.at(index)->setSelected(selectedID == meetings_.at(index).id);
    }
}

QMenu* MeetingListCard::makeContextMenu(qsizetype index, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("meetingRowMenu"));
    // A copy, which the actions capture, so they still act on the meeting the menu was opened for
    // if setMeetings replaces the list meanwhile. An index out of range gives a
    // default-constructed record.
    const MeetingCaptureRecord meeting = meetings_.value(index);
    menu->addAction(QStringLiteral("Copy Meeting"), this,
                    [this, meeting] { copyMeeting(meeting); });
    menu->addAction(QStringLiteral("Export Markdown…"), this, [this, meeting] {
        MeetingMarkdownExporter::exportFullMeeting(
            *this, MeetingPresentationSupport::snapshot(meeting, actions_.now()), meeting.title,
            actions_.presentSavePanel);
    });
    if (meeting.status() == MeetingCaptureStatus::recording) {
        // Its files are still being written.
        return menu;
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, meeting] {
        if (actions_.onRequestDelete) {
            actions_.onRequestDelete(meeting);
        }
    });
    return menu;
}

void MeetingListCard::copyMeeting(const MeetingCaptureRecord& meeting) const {
    const QString markdown = MeetingTranscriptExportSupport::fullMeetingMarkdown(
        MeetingPresentationSupport::snapshot(meeting, actions_.now()));
    // Blank Markdown leaves the present clipboard content as it is.
    if (markdown.trimmed().isEmpty()) {
        return;
    }
    if (actions_.copyText) {
        actions_.copyText(markdown);
    } else {
        VLClipboard::copy(markdown);
    }
}

} // namespace velmora
