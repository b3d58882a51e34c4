/*
 * Builds the error layout once and then refills it through setFailure, which stores the failure
 * and derives the header, message and recovery link from it. The three static header functions
 * share one test, so symbol, colour and title change together. A click on the recovery link is
 * answered from the stored failure and leaves as recoveryRequested. The Retry and close buttons
 * get no handler here; their accessors hand them out for connecting.
 */
#include "RecordingPillErrorContent.h"

#include "RecordingPillDismissButton.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLButtonText.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTruncatedText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Separates a take without speech, shown in a muted colour, from the other kinds, which share the
// error look.
bool isNoSpeech(const RecordingFailure& failure) {
    return failure.kind() == RecordingFailure::Kind::noSpeechDetected;
}

} // namespace

// The style matters during construction alone: it picks the message's line limit (3 for the notch,
// 4 otherwise) and the margins, and is not stored.
RecordingPillErrorContent::RecordingPillErrorContent(RecordingDisplayStyle style,
                                                     ContinuousClock& clock, QWidget* parent)
    : QWidget(parent)
    , symbol_(new QLabel(this))
    , title_(
          new VLLabel(QString(), VLFont::font(12, QFont::DemiBold), VLColor::textPrimary(), this))
    , dismiss_(new RecordingPillDismissButton(QStringLiteral("Dismiss error"), clock, this))
    , message_(new VLTruncatedText(VLFont::font(11), VLColor::textSecondary(),
                                   style == RecordingDisplayStyle::notch ? 3 : 4, this))
    , recovery_(new QPushButton(this))
    , retry_(new QPushButton(QStringLiteral("Retry"), this)) {
    title_->setElided(true);
    title_->setObjectName(QStringLiteral("errorTitle"));
    message_->setObjectName(QStringLiteral("errorMessage"));
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    recovery_->setObjectName(QStringLiteral("recoveryButton"));
    recovery_->setFlat(true);
    recovery_->setFont(VLFont::font(11));
    recovery_->setFocusPolicy(Qt::NoFocus);
    // The arrow follows the title.
    recovery_->setLayoutDirection(Qt::RightToLeft);
    recovery_->setIcon(SymbolIcon::icon(QStringLiteral("arrow.right"), VLColor::primary(), 10));
    recovery_->setIconSize(QSize(10, 10));
    QPalette palette = recovery_->palette();
    palette.setColor(QPalette::ButtonText, VLColor::primary());
    recovery_->setPalette(palette);
    VLPointerStyle::apply(*recovery_);
    // Connected once and reads failure_ at the time of the click, so a later setFailure needs no
    // reconnecting. Before the first failure, or for one without an action, the click emits
    // nothing.
    connect(recovery_, &QPushButton::clicked, this, [this] {
        if (failure_ && failure_->recoveryAction()) {
            Q_EMIT recoveryRequested(*failure_->recoveryAction());
        }
    });

    retry_->setObjectName(QStringLiteral("retryButton"));
    retry_->setFont(VLFont::font(11));
    retry_->setToolTip(QStringLiteral("Retry the last recording"));
    retry_->setFocusPolicy(Qt::NoFocus);
    VLStyleSheet::applyBorderedButton(*retry_, VLStyleSheet::ControlSize::small,
                                      VLStyleSheet::Tint::tinted);
    VLPointerStyle::apply(*retry_);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(symbol_);
    header->addWidget(title_, 1);
    header->addSpacing(4);
    header->addWidget(dismiss_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(recovery_);
    // The stretch keeps Retry at the right edge even while the recovery button is hidden and takes
    // no space.
    actions->addStretch(1);
    actions->addWidget(retry_);

    auto* column = new QVBoxLayout(this);
    if (style == RecordingDisplayStyle::notch) {
        column->setContentsMargins(12, 12, 12, 12);
    } else {
        column->setContentsMargins(16, 8, 16, 8);
    }
    column->setSpacing(4);
    // Equal stretches above and below the rows centre them vertically in whatever height the pill
    // has.
    column->addStretch(1);
    column->addLayout(header);
    column->addWidget(message_);
    column->addLayout(actions);
    column->addStretch(1);
}

QString RecordingPillErrorContent::headerSymbol(const RecordingFailure& failure) {
    return isNoSpeech(failure) ? QStringLiteral("waveform.badge.minus")
                               : QStringLiteral("exclamationmark.triangle.fill");
}

QString RecordingPillErrorContent::headerTitle(const RecordingFailure& failure) {
    return isNoSpeech(failure) ? QStringLiteral("No speech detected")
                               : QStringLiteral("Transcription Failed");
}

// Returns a reference, so both colours must outlive the call; a colour computed on the spot would
// not do here.
const QColor& RecordingPillErrorContent::headerColor(const RecordingFailure& failure) {
    return isNoSpeech(failure) ? VLColor::textTertiary() : VLColor::error();
}

void RecordingPillErrorContent::setFailure(const RecordingFailure& failure) {
    // An empty optional never equals a value, so the first failure always gets through; after
    // that, an equal one leaves the widgets untouched.
    if (failure_ == failure) {
        return;
    }
    failure_ = failure;
    symbol_->setPixmap(
        SymbolIcon::pixmap(headerSymbol(failure), headerColor(failure), 13, devicePixelRatioF()));
    title_->setText(headerTitle(failure));
    message_->setFullText(failure.message());
    const std::optional<RecordingRecoveryAction> action = failure.recoveryAction();
    // The link is hidden and its text cleared when there is no action, so the title of an earlier
    // failure does not linger.
    recovery_->setVisible(action.has_value());
    recovery_->setText(action ? VLButtonText::literal(action->title) : QString());
}

} // namespace velmora
