/*
 * Shows a running import as a tinted row: a busy bar beside a title and a detail line. The
 * constructor builds the widgets once, and redraw() fills in their texts from progress_ and now_.
 * Each redraw() also schedules the next one, so the elapsed time moves on without calls from
 * outside. setProgress() swaps the data and takes the same path.
 */
#include "TranscriptImportProgressCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Library/Presentation/HistoryWorkspacePresentation.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace velmora {

using namespace std::chrono_literals;

TranscriptImportProgressCard::TranscriptImportProgressCard(TranscriptImportProgress progress,
                                                           std::function<QDateTime()> now,
                                                           ContinuousClock& clock, QWidget* parent)
    : VLTintedPanel(VLColor::withOpacity(VLColor::accent(), 0.05), VLRadius::tile, parent)
    , progress_(std::move(progress))
    , now_(std::move(now))
    , clock_(clock) {
    setObjectName(QStringLiteral("transcriptImportProgressCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                            VLSpacing::medium);
    row->setSpacing(VLSpacing::medium);

    auto* spinner = new QProgressBar(this);
    spinner->setObjectName(QStringLiteral("importProgressIndicator"));
    // Equal minimum and maximum put a QProgressBar in its busy state, which shows activity without
    // claiming a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(VLSpacing::xxLarge, VLSpacing::xSmall);
    row->addWidget(spinner, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    title_ = new VLSymbolLabel(VLFont::font(VLTypeSize::headline), this);
    title_->setObjectName(QStringLiteral("importProgressTitle"));
    detail_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), this);
    detail_->setObjectName(QStringLiteral("importProgressDetail"));
    detail_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    // The stretch of 1 gives the texts the remaining width; the bar keeps its fixed size.
    row->addLayout(texts, 1);
    // Fills the labels and starts the ticking. It has to come last, because redraw() uses title_
    // and detail_ without checking them.
    redraw();
}

void TranscriptImportProgressCard::setProgress(TranscriptImportProgress progress) {
    progress_ = std::move(progress);
    redraw();
}

void TranscriptImportProgressCard::redraw() {
    title_->setContent(QStringLiteral("waveform"),
                       HistoryWorkspacePresentation::importTitle(progress_.fileName),
                       VLColor::accent());
    // The elapsed time is worked out afresh from startedAt and now_() rather than counted up, so a
    // late tick adds no lasting error.
    detail_->setText(HistoryWorkspacePresentation::importDetail(
        progress_.stage,
        HistoryWorkspacePresentation::importElapsedLabel(progress_.startedAt, now_())));
    // Each pass arranges the next one a second later, and tick_ holds the handle of the latest.
    tick_ = DelayedMainActorTask::schedule(clock_, 1s, [this] { redraw(); });
}

} // namespace velmora
