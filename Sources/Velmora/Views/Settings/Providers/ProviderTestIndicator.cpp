/*
 * Shows the outcome of a connection test as one of two stacked widgets, a success label or a
 * failure block with a retry button and a message. Results come in through setResult, which stores
 * the result, fills the widget concerned and then presents or withdraws both. A click on Retry
 * only goes out as retryRequested: the indicator starts no test itself and changes nothing until
 * the owner calls setResult again.
 */
#include "ProviderTestIndicator.h"

#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLTransition.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr double enteringScale = 0.9;
// Used for both the label's height limit and the width the text is cut to, so the two change
// together.
constexpr int messageLines = 2;

} // namespace

ProviderTestIndicator::ProviderTestIndicator(const QString& providerName, ContinuousClock& clock,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("testIndicator"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    success_ = new VLSymbolLabel(VLFont::font(VLTypeSize::caption), this);
    success_->setObjectName(QStringLiteral("testSuccess"));
    column->addWidget(success_, 0, Qt::AlignRight);
    // Also sets retry_ and message_, which setResult and setRetryEnabled use without a null check,
    // so it has to run during construction.
    failure_ = buildFailure(providerName);
    column->addWidget(failure_, 0, Qt::AlignRight);

    // Shared by both widgets, so success and failure come and go in the same way.
    const VLTransition transition = VLTransition::scaleAndFade(enteringScale);
    successVisibility_ = new VLAnimatedVisibility(*success_, transition, false, clock);
    failureVisibility_ = new VLAnimatedVisibility(*failure_, transition, false, clock);
}

QWidget* ProviderTestIndicator::buildFailure(const QString& providerName) {
    auto* failure = new QWidget(this);
    failure->setObjectName(QStringLiteral("testFailure"));
    auto* column = new QVBoxLayout(failure);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xxSmall);

    auto* head = new QHBoxLayout;
    head->setSpacing(VLSpacing::xSmall);
    auto* failed = new VLSymbolLabel(VLFont::font(VLTypeSize::caption), failure);
    failed->setObjectName(QStringLiteral("testFailedLabel"));
    failed->setContent(QStringLiteral("xmark.circle.fill"), QStringLiteral("Failed"),
                       VLColor::error());
    head->addWidget(failed, 0, Qt::AlignVCenter);

    retry_ = new QPushButton(QStringLiteral("Retry"), failure);
    retry_->setObjectName(QStringLiteral("retryTestButton"));
    // In a dialog an auto-default button can answer the Enter key, so Enter pressed elsewhere
    // could start a retry.
    retry_->setAutoDefault(false);
    retry_->setFont(VLFont::font(VLTypeSize::caption));
    retry_->setIcon(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), VLColor::textPrimary(),
                                     VLTypeSize::caption));
    retry_->setProperty("symbolName", QStringLiteral("arrow.clockwise"));
    // The visible label says only "Retry"; the tooltip and the accessible name add which provider
    // is meant, which matters when several indicators share a page.
    const QString retryWords =
        QStringLiteral("Retry ") + providerName + QStringLiteral(" connection test");
    retry_->setToolTip(retryWords);
    retry_->setAccessibleName(retryWords);
    VLStyleSheet::applyBorderedButton(*retry_, VLStyleSheet::ControlSize::mini);
    VLPointerStyle::apply(*retry_);
    head->addWidget(retry_, 0, Qt::AlignVCenter);
    column->addLayout(head);
    // addLayout takes no alignment, so it is set afterwards; the column must already hold head, or
    // setAlignment finds nothing to align.
    column->setAlignment(head, Qt::AlignRight);

    message_ = new QLabel(failure);
    message_->setObjectName(QStringLiteral("testFailureMessage"));
    // Keeps markup in a failure message from being interpreted; its characters are shown as they
    // are.
    message_->setTextFormat(Qt::PlainText);
    message_->setFont(VLFont::font(VLTypeSize::caption));
    QPalette colors = message_->palette();
    colors.setColor(QPalette::WindowText, VLColor::error());
    message_->setPalette(colors);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wraps at its full width, so two lines hold what they can.
    message_->setFixedWidth(messageMaximumWidth);
    // With a line spacing of 15 pixels, for example, the limit is 30.
    message_->setMaximumHeight(QFontMetrics(message_->font()).lineSpacing() * messageLines);
    column->addWidget(message_, 0, Qt::AlignRight);

    connect(retry_, &QPushButton::clicked, this, &ProviderTestIndicator::retryRequested);
    return failure;
}

void ProviderTestIndicator::setResult(const std::optional<ProviderConnectionTest::Result>& result) {
    // Kept whole because the label may get a shortened text, while failureText() returns the full
    // message.
    result_ = result;
    // Without a result both flags are false and both widgets leave; with one, exactly one flag is
    // true.
    const bool succeeded = result && result->succeeded();
    const bool failed = result && !result->succeeded();
    // Only the widget about to appear gets new content, so the one leaving keeps its last words
    // while it fades.
    if (succeeded) {
        success_->setContent(QStringLiteral("checkmark.circle.fill"), result->text(),
                             VLColor::primary());
    }
    if (failed) {
        // At most two lines, the rest cut off with an ellipsis.
        const QFontMetrics metrics(message_->font());
        // Measures the message as a single line against 240 * 2 = 480 pixels; the label then wraps
        // what remains.
        const QString shown = metrics.elidedText(result->failureMessage, Qt::ElideRight,
                                                 messageMaximumWidth * messageLines);
        message_->setText(shown);
        message_->setToolTip(result->failureMessage);
    }
    successVisibility_->setPresented(succeeded, VLAnimation::quick());
    failureVisibility_->setPresented(failed, VLAnimation::quick());
}

void ProviderTestIndicator::setRetryEnabled(bool enabled) {
    retry_->setEnabled(enabled);
}

bool ProviderTestIndicator::showsSuccess() const {
    return successVisibility_->isPresented();
}

bool ProviderTestIndicator::showsFailure() const {
    return failureVisibility_->isPresented();
}

QString ProviderTestIndicator::successText() const {
    // The label keeps its text after the success has left, so showsSuccess() tells whether it
    // still applies.
    return success_->text();
}

QString ProviderTestIndicator::failureText() const {
    // Reads the stored result, so it is empty as soon as the result is cleared or succeeds.
    return result_ && !result_->succeeded() ? result_->failureMessage : QString();
}

} // namespace velmora
