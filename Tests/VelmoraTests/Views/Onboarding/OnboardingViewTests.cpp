#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLPalette.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Views/Onboarding/OnboardingView.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"
#include "VelmoraCore/Configuration/Preferences/UserDefaultsStore.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The welcome page at the onboarding window's size; its one button finishes
// onboarding for the current product series.
TEST(OnboardingViewTest, TheWelcomePageFinishesOnboarding) {
    const QTemporaryDir folder;
    const auto defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("settings.json")));
    int finished = 0;
    OnboardingView view(defaults, [&] { ++finished; });
    view.resize(520, 660);
    // Drawn as the application draws it.
    view.setPalette(VLPalette::dark());
    view.setAutoFillBackground(true);
    view.setStyleSheet(VLStyleSheet::build());
    EXPECT_TRUE(dantrel::test::saveScreenshot(view, QStringLiteral("onboarding-welcome")));

    auto* start = view.findChild<QPushButton*>(QStringLiteral("finishOnboardingButton"));
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(QRect(QPoint(0, 0), view.size())
                    .contains(QRect(start->mapTo(&view, QPoint(0, 0)), start->size())));
    start->click();
    EXPECT_EQ(finished, 1);
    const AppPreferences preferences(std::make_shared<UserDefaultsStore>(defaults->filePath()));
    EXPECT_TRUE(preferences.hasCompletedOnboarding());
    EXPECT_EQ(preferences.onboardedProductSeries(), QStringLiteral("1.0"));
}

} // namespace
} // namespace velmora
