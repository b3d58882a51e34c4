/*
 * Stacks three buttons under each other and passes their clicks on as signals of its own. Whoever
 * owns the footer decides the primary label and which of the other two show; it keeps no state
 * beyond its buttons.
 */
#include "OnboardingFooter.h"

#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingBand.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingFooterButton.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velmora {
OnboardingFooter::OnboardingFooter(ContinuousClock& clock, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingFooter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xxLarge, VLSpacing::medium, VLSpacing::xxLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::medium);

    // Has no label until setPrimary() is called. Added without an alignment, it may fill the
    // column's width, while the other two keep their own size in the centre.
    primary_ =
        new OnboardingFooterButton(QString(), OnboardingFooterButton::primary(), this, clock);
    primary_->setObjectName(QStringLiteral("onboardingPrimaryButton"));
    column->addWidget(primary_);
    back_ = new OnboardingFooterButton(QStringLiteral("Back"), OnboardingFooterButton::back(), this,
                                       clock);
    back_->setObjectName(QStringLiteral("onboardingBackButton"));
    column->addWidget(back_, 0, Qt::AlignHCenter);
    skip_ = new OnboardingFooterButton(QStringLiteral("Skip test"), OnboardingFooterButton::skip(),
                                       this, clock);
    skip_->setObjectName(QStringLiteral("onboardingSkipButton"));
    skip_->setToolTip(skipHelp);
    column->addWidget(skip_, 0, Qt::AlignHCenter);

    connect(primary_, &QPushButton::clicked, this, &OnboardingFooter::primaryClicked);
    connect(back_, &QPushButton::clicked, this, &OnboardingFooter::backClicked);
    connect(skip_, &QPushButton::clicked, this, &OnboardingFooter::skipClicked);
}

// The accessible name is set along with the text, so screen readers follow a changed label. Note
// that the flag is inverted: true disables the button.
void OnboardingFooter::setPrimary(const QString& label, bool disabled) {
    primary_->setText(label);
    primary_->setAccessibleName(label);
    primary_->setEnabled(!disabled);
    primary_->update();
}

// A hidden button gives up its room in the layout, so the footer's preferred height changes with
// it.
void OnboardingFooter::setShowsBack(bool shows) {
    back_->setVisible(shows);
}

void OnboardingFooter::setShowsSkip(bool shows) {
    skip_->setVisible(shows);
}

// The footer lies below the scrolling steps, so its line belongs on the top edge.
void OnboardingFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnboardingBand::paint(painter, rect(), OnboardingBand::Edge::top);
}

} // namespace velmora
