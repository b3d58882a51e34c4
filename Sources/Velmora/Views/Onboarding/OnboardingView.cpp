#include "OnboardingView.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Configuration/AppProfile/AppBranding.h"
#include "VelmoraCore/Configuration/Onboarding/OnboardingSetup.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"

#include <QVBoxLayout>

namespace velmora {

OnboardingView::OnboardingView(std::shared_ptr<UserDefaultsStore> defaults,
                               std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), defaults_(std::move(defaults)), onComplete_(std::move(onComplete)) {
    setObjectName(QStringLiteral("onboardingView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xxLarge, VLSpacing::xxLarge,
                               VLSpacing::xxLarge);
    layout->setSpacing(VLSpacing::large);
    layout->addStretch();
    auto* title = new VLLabel(QStringLiteral("Welcome to ") + AppBranding::displayName,
                              VLFont::font(VLTypeSize::largeTitle, QFont::Bold),
                              VLColor::textPrimary(), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addStretch();
    auto* start = new VLInteractiveButton(QStringLiteral("Get Started"), this);
    start->setObjectName(QStringLiteral("finishOnboardingButton"));
    layout->addWidget(start);
    connect(start, &QPushButton::clicked, this, &OnboardingView::finish);
}

void OnboardingView::finish() {
    const AppPreferences preferences(defaults_);
    preferences.setHasCompletedOnboarding(true);
    preferences.setOnboardedProductSeries(QString(OnboardingSetup::currentProductSeries));
    if (onComplete_) {
        onComplete_();
    }
}

} // namespace velmora
