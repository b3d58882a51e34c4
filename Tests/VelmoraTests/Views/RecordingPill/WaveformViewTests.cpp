/*
 * Checks the waveform in two halves: a widget that moves its displayed level towards the newest
 * one on timer ticks, and pure functions that turn a level, a size and a bar count into bar
 * rectangles and colours. The widget tests share a manual clock, so time passes only when a test
 * advances it and each smoothing step can be checked by number. The views need to be shown before
 * ticks move them, since hiding ends the smoothing. The layout tests need neither clock nor
 * widget.
 */
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/RecordingPill/WaveformBars.h"
#include "Velmora/Views/RecordingPill/WaveformView.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::ManualClock;

// One sixtieth of a second, rounded up to a whole nanosecond.
constexpr auto tick = std::chrono::nanoseconds(16'666'667);

class WaveformViewTests : public ::testing::Test {
protected:
    // Advances one tick at a time, so an alarm that is set again after each step comes due within
    // the next advance.
    void ticks(int count) {
        for (int index = 0; index < count; ++index) {
            clock.advance(tick);
        }
    }

    // As a fixture member it outlives the views that the test bodies create with it.
    ManualClock clock;
};

TEST_F(WaveformViewTests, ARiseIsFollowedFastAndAFallSlowly) {
    WaveformView view({0.0F}, 7, nullptr, clock);
    view.show();
    EXPECT_EQ(view.displayed(), 0.0F);

    view.setLevels({0.2F, 1.0F});
    EXPECT_EQ(view.target(), 1.0F);
    EXPECT_EQ(view.displayed(), 0.0F); // only the timer moves it
    // A rise covers 0.55 of the remaining gap per tick: 0 to 0.55, then 0.55 + 0.45 * 0.55 =
    // 0.7975.
    ticks(1);
    EXPECT_NEAR(view.displayed(), 0.55F, 1e-6);
    ticks(1);
    EXPECT_NEAR(view.displayed(), 0.7975F, 1e-6);

    ticks(60);
    EXPECT_NEAR(view.displayed(), 1.0F, 1e-5);
    view.setLevels({0.0F});
    // A fall covers only 0.14 of the gap per tick, so 1.0 becomes 0.86, and ten ticks in all leave
    // 0.86^10, about 0.2213.
    ticks(1);
    EXPECT_NEAR(view.displayed(), 0.86F, 1e-4);
    ticks(9);
    EXPECT_NEAR(view.displayed(), 0.2213F, 1e-3);
}

TEST_F(WaveformViewTests, AppearingStartsAtTheNewestLevelAndOneTimerRunsWhileShown) {
    WaveformView view({0.1F, 0.4F}, 7, nullptr, clock);
    EXPECT_FALSE(view.isSmoothing());
    view.show();
    EXPECT_EQ(view.target(), 0.4F);
    // The first show takes the level over at once instead of rising to it from zero.
    EXPECT_EQ(view.displayed(), 0.4F);
    EXPECT_TRUE(view.isSmoothing());
    EXPECT_EQ(clock.pendingAlarmCount(), 1U);

    view.hide();
    EXPECT_FALSE(view.isSmoothing());
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
    // Repeated shows must not stack alarms, or the level would be stepped more than once per tick.
    view.show();
    view.hide();
    view.show();
    EXPECT_EQ(clock.pendingAlarmCount(), 1U);
}

TEST_F(WaveformViewTests, TheNewestLevelIsClampedAndAnEmptyHistoryIsSilence) {
    EXPECT_EQ(WaveformBars::newestLevel(std::vector<float>{0.3F, 1.7F}), 1.0F);
    // The last entry counts, not the largest: 0.9 is ignored and -0.2 is raised to 0.
    EXPECT_EQ(WaveformBars::newestLevel(std::vector<float>{0.9F, -0.2F}), 0.0F);
    EXPECT_EQ(WaveformBars::newestLevel(std::vector<float>{}), 0.0F);
    EXPECT_EQ(WaveformBars::newestLevel(std::vector<float>{0.25F}), 0.25F);
}

TEST_F(WaveformViewTests, SevenBarsHaveABellShapedEnvelope) {
    const float expected[] = {0.0F, 0.2148F, 0.5669F, 1.0F, 0.5669F, 0.2148F, 0.0F};
    for (int index = 0; index < 7; ++index) {
        EXPECT_NEAR(WaveformBars::envelope(index, 7), expected[index], 1e-3) << index;
    }
    // At full level the middle bar is the full 0.72 of the height; the
    // outermost ones never leave the floor.
    const auto bars = WaveformBars::layout(QSizeF(70, 100), 1.0F, 7);
    ASSERT_EQ(bars.size(), 7U);
    EXPECT_NEAR(bars[3].rect.height(), 72.0, 1e-6);
    EXPECT_NEAR(bars[0].rect.height(), 3.6, 1e-6);
    // The outermost bar has envelope 0, so it keeps the quiet colour even at full level. Comparing
    // rgb() leaves out the alpha, which is checked separately.
    EXPECT_EQ(bars[0].color.rgb(), QColor(61, 184, 160).rgb());
    EXPECT_EQ(bars[3].color.rgb(), QColor(142, 228, 200).rgb());
    EXPECT_NEAR(bars[3].color.alphaF(), 0.95, 0.003);
    EXPECT_NEAR(bars[3].rect.center().y(), 50.0, 1e-9);
}

TEST_F(WaveformViewTests, SilenceDrawsEveryBarAtTheFloorInTheQuietColour) {
    const auto bars = WaveformBars::layout(QSizeF(70, 100), 0.0F, 7);
    for (const auto& bar : bars) {
        EXPECT_NEAR(bar.rect.height(), 3.6, 1e-6); // 0.036 of the height
        EXPECT_EQ(bar.color.rgb(), QColor(61, 184, 160).rgb());
        EXPECT_NEAR(bar.color.alphaF(), 0.5, 0.003);
        EXPECT_DOUBLE_EQ(bar.cornerRadius, bar.rect.width() / 2);
    }
    // On a short canvas the floor is the bar's width, so bars stay round.
    for (const auto& bar : WaveformBars::layout(QSizeF(70, 20), 0.0F, 7)) {
        // Here 0.036 * 20 is only 0.72, less than the bar's width of 3, so the width sets the
        // height.
        EXPECT_DOUBLE_EQ(bar.rect.height(), 3.0);
    }
}

TEST_F(WaveformViewTests, BarWidthsAndCountsAtTheEdges) {
    // Counts below one are treated as one. The lone bar gets envelope 1, unlike the end bars of a
    // row of seven, which get 0.
    for (const int count : {1, 0, -4}) {
        const auto bars = WaveformBars::layout(QSizeF(40, 20), 1.0F, count);
        ASSERT_EQ(bars.size(), 1U) << count;
        EXPECT_DOUBLE_EQ(bars[0].rect.center().x(), 20.0) << count;
        EXPECT_NEAR(bars[0].rect.height(), 0.72 * 20, 1e-9) << count; // envelope 1
    }
    // Narrow slots: 2 wide; under 2 points, neighbours overlap.
    const auto narrow = WaveformBars::layout(QSizeF(7 * 1.5, 20), 0.5F, 7);
    // The width is half the slot, held between 2 and 3: a slot of 1.5 gives 2, 5 gives 2.5 and 20
    // gives 3. Each bar is centred in its slot, so the first two here span -0.25 to 1.75 and 1.25
    // to 3.25.
    EXPECT_DOUBLE_EQ(narrow[0].rect.width(), 2.0);
    EXPECT_GT(narrow[0].rect.right(), narrow[1].rect.left());
    const auto medium = WaveformBars::layout(QSizeF(7 * 5, 20), 0.5F, 7);
    EXPECT_DOUBLE_EQ(medium[0].rect.width(), 2.5);
    const auto wide = WaveformBars::layout(QSizeF(7 * 20, 20), 0.5F, 7);
    EXPECT_DOUBLE_EQ(wide[0].rect.width(), 3.0);
    EXPECT_DOUBLE_EQ(wide[0].rect.left(), (20 - 3) / 2.0);
}

TEST_F(WaveformViewTests, ScreenshotOfQuietAndLoudWaveforms) {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, VLColor::surface());
    window.setPalette(palette);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(24);
    for (const float level : {0.0F, 0.35F, 1.0F}) {
        auto* view = new WaveformView({level}, 7, &window, clock);
        view->setFixedSize(44, 24);
        row->addWidget(view);
    }
    window.show();
    // Each view already starts at its own level when shown, so these ticks leave the three
    // pictures at 0, 0.35 and 1.
    ticks(2);
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("pill-waveform")));
}

} // namespace
} // namespace velmora
