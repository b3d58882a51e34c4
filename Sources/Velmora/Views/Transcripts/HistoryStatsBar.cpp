/*
 * Lays out three badges of totals and, at the far end, a button whose menu offers the exports and
 * the deletion of everything. The constructor fills the badges with the first values and gives
 * each menu entry its own copy of the matching callback; setTotals() later changes the badges and
 * leaves the menu alone. The duration arrives already formatted, so nothing is worked out here
 * beyond turning the counts into text.
 */
#include "HistoryStatsBar.h"

#include "Velmora/Design/StatBadge.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include <utility>

namespace velmora {

HistoryStatsBar::HistoryStatsBar(Actions actions, qint64 totalRecordings, qint64 totalWords,
                                 const QString& totalDurationLabel, ContinuousClock& clock,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("historyStatsBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::large);
    total_ = new StatBadge(QStringLiteral("Total"), QString::number(totalRecordings), this, clock);
    total_->setObjectName(QStringLiteral("historyTotalBadge"));
    words_ = new StatBadge(QStringLiteral("Words"), QString::number(totalWords), this, clock);
    words_->setObjectName(QStringLiteral("historyWordsBadge"));
    time_ = new StatBadge(QStringLiteral("Time"), totalDurationLabel, this, clock);
    time_->setObjectName(QStringLiteral("historyTimeBadge"));
    row->addWidget(total_);
    row->addWidget(words_);
    row->addWidget(time_);
    // The stretch takes the spare width, which keeps the badges together at the start and the menu
    // button at the end.
    row->addStretch(1);

    auto* menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("historyManageMenuButton"));
    menuButton->setAutoRaise(true);
    menuButton->setIcon(SymbolIcon::icon(QStringLiteral("ellipsis.circle"),
                                         VLColor::textSecondary(), VLTypeSize::callout));
    // InstantPopup opens the menu on press, so the button needs no click handler of its own. The
    // style sheet below hides the arrow Qt would draw for the menu.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    menuButton->setToolTip(QStringLiteral("Export and manage Transcripts"));
    menuButton->setAccessibleName(QStringLiteral("Export and manage Transcripts"));
    VLPointerStyle::apply(*menuButton);
    menu_ = new QMenu(menuButton);
    menu_->setObjectName(QStringLiteral("historyManageMenu"));
    const std::pair<QString, TranscriptExportFormat> exports[] = {
        {QStringLiteral("Export as Text (.txt)\u2026"), TranscriptExportFormat::txt},
        {QStringLiteral("Export as Markdown (.md)\u2026"), TranscriptExportFormat::md},
        {QStringLiteral("Export as JSON (.json)\u2026"), TranscriptExportFormat::json},
        {QStringLiteral("Export as Subtitles (.srt)\u2026"), TranscriptExportFormat::srt},
        {QStringLiteral("Export WebVTT (.vtt)\u2026"), TranscriptExportFormat::vtt},
        {QStringLiteral("Export as CSV (.csv)\u2026"), TranscriptExportFormat::csv},
    };
    for (const auto& [title, format] : exports) {
        // The callback and the format are captured as copies, because the table and `actions` end
        // with the constructor. An empty callback leaves the entry without effect.
        menu_->addAction(title, this, [onExport = actions.onExport, format] {
            if (onExport) {
                onExport(format);
            }
        });
    }
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Delete All"), this, [onDeleteAll = actions.onDeleteAll] {
        if (onDeleteAll) {
            onDeleteAll();
        }
    });
    // setMenu() does not take ownership; the menu goes with the button, which is its parent.
    menuButton->setMenu(menu_);
    row->addWidget(menuButton);
}

void HistoryStatsBar::setTotals(qint64 totalRecordings, qint64 totalWords,
                                const QString& totalDurationLabel) {
    total_->setValue(QString::number(totalRecordings));
    words_->setValue(QString::number(totalWords));
    time_->setValue(totalDurationLabel);
}

} // namespace velmora
