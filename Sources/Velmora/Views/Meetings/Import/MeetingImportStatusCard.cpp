#include "MeetingImportStatusCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Meetings/Presentation/MeetingImportProgressPresentationSupport.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

using namespace std::chrono_literals;

namespace {

constexpr double fillOpacity = 0.05;
constexpr int bannerTextSize = 13;

} // namespace

MeetingImportStatusCard::MeetingImportStatusCard(std::function<void()> onCancel,
                                                 std::function<QDateTime()> now,
                                                 ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), onCancel_(std::move(onCancel)), now_(std::move(now)), clock_(clock) {
    setObjectName(QStringLiteral("meetingImportStatusCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildRunning();
    buildBanner();
    column->addWidget(running_);
    column->addWidget(banner_);
    redraw();
}

void MeetingImportStatusCard::buildRunning() {
    running_ = new VLTintedPanel(QColor(), VLRadius::panel, this);
    running_->setObjectName(QStringLiteral("meetingImportRunning"));
    auto* row = new QHBoxLayout(running_);
    row->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large, VLSpacing::large);
    row->setSpacing(VLSpacing::medium);
    auto* spinner = new QProgressBar(running_);
    spinner->setObjectName(QStringLiteral("meetingImportSpinner"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(VLSpacing::xxLarge, VLSpacing::xSmall);
    row->addWidget(spinner, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    runningTitle_ =
        new VLSymbolLabel(VLFont::font(VLTypeSize::headline, QFont::DemiBold), running_);
    runningTitle_->setObjectName(QStringLiteral("meetingImportTitle"));
    runningTitle_->setWordWrap(true);
    runningDetail_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::body), VLColor::textSecondary(), running_);
    runningDetail_->setObjectName(QStringLiteral("meetingImportDetail"));
    runningDetail_->setWordWrap(true);
    safetyDetail_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::body), VLColor::textTertiary(), running_);
    safetyDetail_->setObjectName(QStringLiteral("meetingImportSafetyDetail"));
    safetyDetail_->setWordWrap(true);
    texts->addWidget(runningTitle_);
    texts->addWidget(runningDetail_);
    texts->addWidget(safetyDetail_);
    row->addLayout(texts, 1);

    cancelButton_ = new QPushButton(QStringLiteral("Cancel Import"), running_);
    cancelButton_->setObjectName(QStringLiteral("cancelImportButton"));
    VLStyleSheet::applyBorderedButton(*cancelButton_);
    VLPointerStyle::apply(*cancelButton_);
    row->addWidget(cancelButton_, 0, Qt::AlignVCenter);
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (onCancel_) {
            onCancel_();
        }
    });
}

void MeetingImportStatusCard::buildBanner() {
    banner_ = new VLTintedPanel(QColor(), VLRadius::panel, this);
    banner_->setObjectName(QStringLiteral("meetingImportBanner"));
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large, VLSpacing::large);
    bannerLabel_ = new VLSymbolLabel(VLFont::font(bannerTextSize), banner_);
    bannerLabel_->setObjectName(QStringLiteral("meetingImportBannerText"));
    bannerLabel_->setWordWrap(true);
    row->addWidget(bannerLabel_, 1);
}

MeetingImportStatusCard::Form MeetingImportStatusCard::form(const State& state) {
    if (state.isImporting) {
        return Form::running;
    }
    if (state.feedback) {
        return Form::feedback;
    }
    if (state.error && !state.isImportSheetShown) {
        return Form::error;
    }
    return Form::none;
}

void MeetingImportStatusCard::setState(const State& state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    redraw();
}

void MeetingImportStatusCard::redraw() {
    const Form shown = form();
    running_->setVisible(shown == Form::running);
    banner_->setVisible(shown == Form::feedback || shown == Form::error);
    setVisible(shown != Form::none);
    tick_ = {};
    switch (shown) {
    case Form::running: {
        const MeetingImportProgressPresentation presentation =
            MeetingImportProgressPresentationSupport::presentation(
                state_.inFlightTitle, state_.stage, state_.startedAt, now_(),
                state_.cancellationRequested);
        const QColor tint = presentation.isStale ? VLColor::warning() : VLColor::accent();
        running_->setFill(VLColor::withOpacity(tint, fillOpacity));
        runningTitle_->setContent(presentation.symbolName, presentation.title, tint);
        runningDetail_->setText(presentation.detail);
        safetyDetail_->setText(state_.safetyDetail.value_or(QString()));
        safetyDetail_->setVisible(state_.safetyDetail.has_value());
        cancelButton_->setEnabled(!state_.cancellationRequested);
        tick_ = DelayedMainActorTask::schedule(clock_, 1s, [this] { redraw(); });
        break;
    }
    case Form::feedback:
        banner_->setFill(VLColor::withOpacity(VLColor::success(), fillOpacity));
        bannerLabel_->setContent(QStringLiteral("checkmark.circle.fill"), *state_.feedback,
                                 VLColor::success());
        break;
    case Form::error:
        banner_->setFill(VLColor::withOpacity(VLColor::warning(), fillOpacity));
        bannerLabel_->setContent(QStringLiteral("exclamationmark.triangle.fill"), *state_.error,
                                 VLColor::warning());
        break;
    case Form::none:
        break;
    }
}

} // namespace velmora
