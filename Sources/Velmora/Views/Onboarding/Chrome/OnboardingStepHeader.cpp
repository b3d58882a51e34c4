/*
 * Stacks a step's logo mark, title and optional body text in one centred column. The constructor
 * builds it all from the step context and the given texts, and later changes go through the
 * accessors to the child widgets.
 */
#include "OnboardingStepHeader.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLDisplayTypeSize.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "Velmora/Views/Onboarding/SonarMark/SonarMark.h"

#include <QVBoxLayout>

namespace velmora {

OnboardingStepHeader::OnboardingStepHeader(const OnboardingStepContext& context,
                                           SonarMarkState mark, const QString& title,
                                           const std::optional<QString>& body, bool isBookend,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingStepHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::medium);

    mark_ = new SonarMark(mark, context.clock(), context.reduceMotion(), this);
    // The alignment keeps the mark at its own width; the labels below are added without one, so
    // they get the full column width to wrap in and centre their text themselves.
    column->addWidget(mark_, 0, Qt::AlignHCenter);

    title_ = new VLLabel(
        title,
        VLFont::font(isBookend ? VLDisplayTypeSize::bookendTitle : VLDisplayTypeSize::heroTitle,
                     QFont::Bold, VLFont::Design::rounded),
        VLColor::textPrimary(), this);
    title_->setObjectName(QStringLiteral("onboardingStepTitle"));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);

    // Without a body no label is made, so no spacing is left under the title and body() returns
    // null, which callers must allow for.
    if (body) {
        body_ =
            new VLLabel(*body, VLFont::font(VLTypeSize::headline), VLColor::textSecondary(), this);
        body_->setObjectName(QStringLiteral("onboardingStepBody"));
        body_->setAlignment(Qt::AlignHCenter);
        body_->setWordWrap(true);
        column->addWidget(body_);
    }
}

} // namespace velmora
