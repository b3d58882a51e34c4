/*
 * Checks how one channel measurement becomes a meter's word, colour, bar and label. The tests
 * build a meter from activity(), look up its parts by object name and, for updates, pass a new
 * measurement to setActivity() on the same widget. The expected bar values assume a linear scale
 * that is cut off at both ends.
 */
#include "AudioSourcesTestSupport.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/AudioSources/AudioChannelMeterView.h"

#include <QProgressBar>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace audioChannelMeterViewTests {

using test::child;

// Fills the second value with half the peak; the checks here depend on the other four.
AudioChannelActivity activity(qint64 index, float peak, bool isActive, bool isClipping) {
    return AudioChannelActivity{index, peak / 2, peak, isActive, isClipping};
}

// One row of the table. The colour is expected twice, for the word and for the bar's highlight, so
// the two cannot drift apart.
struct MeterCase {
    const char* name;
    AudioChannelActivity activity;
    QString word;
    QColor color;
    int barValue;
};

TEST(AudioChannelMeterViewTests, StateWordColourAndBarComeFromOneDecision) {
    // The first row sets both flags to show that clipping wins. Peaks outside 0 to 1 are cut off:
    // -0.3 gives 0, and 7.0 gives barSteps just as 1.4 does.
    const MeterCase cases[] = {
        {"clipping outranks activity", activity(1, 1.4F, true, true), "CLIPPING", VLColor::error(),
         AudioChannelMeterView::barSteps},
        {"active channel", activity(2, 0.5F, true, false), "ACTIVE", VLColor::primary(),
         AudioChannelMeterView::barSteps / 2},
        {"neither active nor clipping", activity(3, 0.0F, false, false), "SILENT",
         VLColor::textTertiary(), 0},
        {"a negative peak shows an empty bar", activity(4, -0.3F, false, false), "SILENT",
         VLColor::textTertiary(), 0},
        {"a peak past full scale fills the bar", activity(5, 7.0F, true, false), "ACTIVE",
         VLColor::primary(), AudioChannelMeterView::barSteps},
    };
    for (const MeterCase& meterCase : cases) {
        SCOPED_TRACE(meterCase.name);
        AudioChannelMeterView meter(meterCase.activity);
        auto* word = child<VLLabel>(meter, QStringLiteral("meterStateLabel"));
        auto* bar = child<QProgressBar>(meter, QStringLiteral("meterBar"));
        ASSERT_TRUE(word && bar);
        EXPECT_EQ(word->text(), meterCase.word);
        EXPECT_EQ(word->color(), meterCase.color);
        EXPECT_EQ(bar->palette().color(QPalette::Highlight), meterCase.color);
        EXPECT_EQ(bar->value(), meterCase.barValue);
        EXPECT_EQ(bar->maximum(), AudioChannelMeterView::barSteps);
    }
}

TEST(AudioChannelMeterViewTests, LabelsNameTheChannelAndFollowANewMeasurement) {
    AudioChannelMeterView meter(activity(3, 0.2F, true, false));
    auto* label = child<VLLabel>(meter, QStringLiteral("meterInputLabel"));
    auto* bar = child<QProgressBar>(meter, QStringLiteral("meterBar"));
    ASSERT_TRUE(label && bar);
    EXPECT_EQ(label->text(), QStringLiteral("Input 3"));
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Input 3 level"));

    // A peak of 0.99 must give 990, so the bar has 1000 steps. The part pointers stay in use, so
    // the update must keep the same widgets.
    meter.setActivity(activity(12, 0.99F, true, true));
    EXPECT_EQ(label->text(), QStringLiteral("Input 12"));
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Input 12 level"));
    EXPECT_EQ(bar->value(), 990);
    EXPECT_EQ(bar->palette().color(QPalette::Highlight), VLColor::error());
}

TEST(AudioChannelMeterViewTests, ANamedMeterKeepsItsNameWhateverTheChannel) {
    AudioChannelMeterView meter(QStringLiteral("Remote/System"), activity(1, 0.2F, true, false));
    auto* label = child<VLLabel>(meter, QStringLiteral("meterInputLabel"));
    auto* bar = child<QProgressBar>(meter, QStringLiteral("meterBar"));
    ASSERT_TRUE(label && bar);
    // The channel number changes from 1 to 2, yet only the bar follows; the given name takes the
    // place of "Input 2".
    meter.setActivity(activity(2, 0.4F, true, false));
    EXPECT_EQ(label->text(), QStringLiteral("Remote/System"));
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Remote/System level"));
    EXPECT_EQ(bar->value(), 400);
}

} // namespace audioChannelMeterViewTests
} // namespace
} // namespace velmora
