/*
 * Shows one failure as a message with up to two buttons and passes their clicks to callbacks set
 * by the host. setFailure stores the failure's recovery action, and a click on the recovery button
 * hands that stored action to the callback. The card does not hide itself on a click; that is left
 * to the callbacks.
 */
#include "HomeLastFailureCard.h"

#include "Velmora/Design/VLButtonText.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace velmora {

HomeLastFailureCard::HomeLastFailureCard(QWidget* parent)
    : VLTintedPanel(VLColor::withOpacity(VLColor::warning(), 0.08), VLRadius::panel, parent)
    , message_(new VLSymbolLabel(VLFont::font(VLTypeSize::body), this))
    , recovery_(new QPushButton(this))
    , dismiss_(new QPushButton(QStringLiteral("Dismiss"), this)) {
    setObjectName(QStringLiteral("homeLastFailureCard"));
    setBorder(VLColor::withOpacity(VLColor::warning(), 0.25));
    message_->setObjectName(QStringLiteral("homeLastFailureMessage"));
    message_->setWordWrap(true);
    recovery_->setObjectName(QStringLiteral("homeLastFailureRecoveryButton"));
    VLStyleSheet::applyBorderedButton(*recovery_, VLStyleSheet::ControlSize::regular,
                                      VLStyleSheet::Tint::tinted);
    dismiss_->setObjectName(QStringLiteral("homeLastFailureDismissButton"));
    VLStyleSheet::applyBorderedButton(*dismiss_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::large, VLSpacing::medium, VLSpacing::large,
                            VLSpacing::medium);
    row->setSpacing(VLSpacing::medium);
    // The message takes the spare width and wraps within it, while the buttons keep their own
    // width at the right.
    row->addWidget(message_, 1, Qt::AlignVCenter);
    row->addWidget(recovery_, 0, Qt::AlignVCenter);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);

    connect(recovery_, &QPushButton::clicked, this, [this] {
        // Both the action and the callback are optional. Dereferencing an empty optional is
        // undefined and calling an empty std::function throws, so a click with either one absent
        // does nothing.
        if (action_ && onRecoveryAction_) {
            onRecoveryAction_(*action_);
        }
    });
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        if (onDismiss_) {
            onDismiss_();
        }
    });
}

// Call this before the card is first shown: until then the recovery button has no text and no
// action behind it.
void HomeLastFailureCard::setFailure(const RecordingFailure& failure) {
    message_->setContent(QStringLiteral("exclamationmark.triangle.fill"), failure.message(),
                         VLColor::warning());
    action_ = failure.recoveryAction();
    // A failure without an action hides the button, and the layout closes the gap. The visibility
    // is set each time, so a later failure that has an action brings the button back.
    recovery_->setVisible(action_.has_value());
    if (action_) {
        recovery_->setText(VLButtonText::literal(action_->title));
    }
}

void HomeLastFailureCard::setOnRecoveryAction(
    std::function<void(const RecordingRecoveryAction&)> action) {
    onRecoveryAction_ = std::move(action);
}

void HomeLastFailureCard::setOnDismiss(std::function<void()> action) {
    onDismiss_ = std::move(action);
}

} // namespace velmora
