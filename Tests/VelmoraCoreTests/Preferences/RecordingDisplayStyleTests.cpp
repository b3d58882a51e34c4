/*
 * Pins the recording display styles to their raw values, ids and settings texts, and checks that
 * other raw values give no style. The table is compared by index with allRecordingDisplayStyles,
 * so its rows must keep the listing's order.
 */
#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(RecordingDisplayStyleTests, StylesInListingOrderWithTheirTexts) {
    struct Case {
        RecordingDisplayStyle style;
        QString rawValue;
        QString title;
        QString subtitle;
        QString footnote;
    };
    const Case cases[] = {
        {RecordingDisplayStyle::panel, "panel", "Floating Panel",
         "Full waveform and transcript feedback",
         "Best when you want to see live waveform, context, and transcript previews."},
        {RecordingDisplayStyle::notch, "notch", "Top Strip",
         "Compact top-edge presence for focused work",
         "Best when you want a lighter recorder that stays at the top edge of the screen."},
    };
    // Ends the test if the sizes differ, since the loop below indexes both sequences with one
    // counter.
    ASSERT_EQ(std::size(cases), allRecordingDisplayStyles.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& expected = cases[index];
        SCOPED_TRACE(expected.rawValue.toStdString());
        EXPECT_EQ(allRecordingDisplayStyles[index], expected.style);
        EXPECT_EQ(toRawValue(expected.style), expected.rawValue);
        // The id is the raw value itself, so changing a raw value changes the id too.
        EXPECT_EQ(id(expected.style), expected.rawValue);
        EXPECT_EQ(recordingDisplayStyleFromRawValue(expected.rawValue), expected.style);
        EXPECT_EQ(title(expected.style), expected.title);
        EXPECT_EQ(subtitle(expected.style), expected.subtitle);
        EXPECT_EQ(settingsFootnote(expected.style), expected.footnote);
    }
}

TEST(RecordingDisplayStyleTests, OtherRawValuesYieldNoStyle) {
    // Neither case nor surrounding space is normalized: "Panel" and "notch " with its trailing
    // space are both refused.
    for (const QString rawValue : {"Panel", "PANEL", "notch ", "pill", ""}) {
        EXPECT_EQ(recordingDisplayStyleFromRawValue(rawValue), std::nullopt)
            << rawValue.toStdString();
    }
}

} // namespace
} // namespace velmora
