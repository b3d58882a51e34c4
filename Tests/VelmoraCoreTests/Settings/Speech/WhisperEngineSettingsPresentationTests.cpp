/*
 * Checks the summary and badge of the Whisper engine settings, their number format, and the
 * mapping between slider positions and stored values. The summary rounds its numbers for display,
 * whereas the badge compares the exact values. The slider tests go from position to value and
 * back, then try values that lie between positions or outside the range.
 */
#include "VelmoraCore/Settings/Speech/DecimalText.h"
#include "VelmoraCore/Settings/Speech/SettingsSliderScale.h"
#include "VelmoraCore/Settings/Speech/WhisperEngineSettingsPresentation.h"
#include "VelmoraCoreTests/Library/Exports/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

namespace Presentation = WhisperEngineSettingsPresentation;
using namespace Qt::StringLiterals;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct SummaryCase {
    const char* name;
    // The three values are temperature, beam size and entropy threshold, in that order.
    Presentation::Values values;
    QString summary;
    QString badge;
};

// A beam size of 0 reads "Greedy", and other sizes are printed as they are, even one the menu
// doesn't offer. The badge is "Default" for exactly 0.0, 0 and 2.4.
const SummaryCase summaryCases[] = {
    {"defaults",
     {0.0, 0, 2.4},
     u"Temperature 0.0 \u00B7 Beam Greedy \u00B7 Entropy 2.4"_s,
     "Default"},
    {"strict preset",
     {0.0, 0, 1.5},
     u"Temperature 0.0 \u00B7 Beam Greedy \u00B7 Entropy 1.5"_s,
     "Custom"},
    {"five beams", {0.0, 5, 2.4}, u"Temperature 0.0 \u00B7 Beam 5 \u00B7 Entropy 2.4"_s, "Custom"},
    {"beam outside the menu",
     {0.0, 3, 2.4},
     u"Temperature 0.0 \u00B7 Beam 3 \u00B7 Entropy 2.4"_s,
     "Custom"},
    {"warm", {0.3, 0, 2.4}, u"Temperature 0.3 \u00B7 Beam Greedy \u00B7 Entropy 2.4"_s, "Custom"},
    // Shown as 2.4, yet not exactly the default.
    {"nearly the default",
     {0.0, 0, 2.4000001},
     u"Temperature 0.0 \u00B7 Beam Greedy \u00B7 Entropy 2.4"_s,
     "Custom"},
    {"not a number",
     {0.0, 0, notANumber},
     u"Temperature 0.0 \u00B7 Beam Greedy \u00B7 Entropy nan"_s,
     "Custom"},
};

TEST(WhisperEngineSettingsPresentationTest, SummaryAndBadgeForEachCombination) {
    for (const SummaryCase& item : summaryCases) {
        EXPECT_EQ(Presentation::summaryLine(item.values), item.summary) << item.name;
        EXPECT_EQ(Presentation::presetLabel(item.values), item.badge) << item.name;
    }
}

TEST(WhisperEngineSettingsPresentationTest, NumbersKeepTheirPointUnderADecimalCommaLocale) {
    // Formatting that followed the current locale would print "0,5" in here.
    test::underDecimalCommaLocale([] {
        EXPECT_EQ(Presentation::summaryLine({0.5, 8, 4.0}),
                  u"Temperature 0.5 \u00B7 Beam 8 \u00B7 Entropy 4.0"_s);
        EXPECT_EQ(DecimalText::threeDecimals(0.015), QStringLiteral("0.015"));
        // A separator for thousands would make this "1,234.5" or similar.
        EXPECT_EQ(DecimalText::oneDecimal(1234.5), QStringLiteral("1234.5")) << "no grouping";
    });
}

TEST(SettingsSliderScaleTest, PositionsStoreTheNearestDoubleOfTheirDecimal) {
    struct Case {
        const char* name;
        SettingsSliderScale scale;
        int position;
        double stored;
        QString shown;
    };
    const Case cases[] = {
        {"lowest threshold", SettingsSliderScale::silenceThreshold(), 1, 0.005, "0.005"},
        // 3 * 0.005 would be 0.015000000000000001.
        {"threshold 0.015", SettingsSliderScale::silenceThreshold(), 3, 0.015, "0.015"},
        {"threshold 0.02", SettingsSliderScale::silenceThreshold(), 4, 0.02, "0.020"},
        {"highest threshold", SettingsSliderScale::silenceThreshold(), 20, 0.1, "0.100"},
        // 3 * 0.1 would be 0.30000000000000004.
        {"temperature 0.3", SettingsSliderScale::temperature(), 3, 0.3, "0.3"},
        {"temperature 0.7", SettingsSliderScale::temperature(), 7, 0.7, "0.7"},
        {"entropy 2.4", SettingsSliderScale::entropyThreshold(), 24, 2.4, "2.4"},
        {"entropy 5.0", SettingsSliderScale::entropyThreshold(), 50, 5.0, "5.0"},
    };
    for (const Case& item : cases) {
        // EXPECT_EQ compares doubles exactly, so position 24 must give the very double that the
        // literal 2.4 stands for, not a neighbour.
        const double stored = item.scale.value(item.position);
        EXPECT_EQ(stored, item.stored) << item.name;
        // Reading the stored value back must find the same position, or the slider would move
        // without being touched.
        EXPECT_EQ(item.scale.position(stored), item.position) << item.name;
        // The scale with denominator 1000 is the threshold, whose steps of 0.005 need three
        // decimals: 0.02 is shown as "0.020". The other two scales move in tenths.
        const QString shown = item.scale.denominator == 1000 ? DecimalText::threeDecimals(stored)
                                                             : DecimalText::oneDecimal(stored);
        EXPECT_EQ(shown, item.shown) << item.name;
    }
}

TEST(SettingsSliderScaleTest, ValuesOffTheGridShowAtTheNearestPositionInRange) {
    const SettingsSliderScale threshold = SettingsSliderScale::silenceThreshold();
    // The highest position is 20, which stands for 0.1, so larger values stay there.
    EXPECT_EQ(threshold.position(0.5), 20);
    // Positions begin at 1, which stands for 0.005, so zero and negative values show there.
    EXPECT_EQ(threshold.position(0.0), 1);
    // 0.0124 divided by 0.005 is 2.48, which is nearest to 2.
    EXPECT_EQ(threshold.position(0.0124), 2);
    EXPECT_EQ(threshold.position(-3), 1);
    // NaN has no nearest position, and converting it to an integer is undefined in C++, so it
    // needs a result of its own: the lowest position.
    EXPECT_EQ(threshold.position(notANumber), 1);
    // 0.25 lies exactly between positions 2 and 3, and a double holds it without error, so this is
    // a true tie.
    EXPECT_EQ(SettingsSliderScale::temperature().position(0.25), 3) << "halves round away";
}

} // namespace
} // namespace velmora
