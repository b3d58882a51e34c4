/*
 * Pins the design's colours to exact components and checks the helpers that change opacity and
 * brightness. The opaque tokens are read through a table of accessors, while the translucent
 * border is compared by colour and opacity separately and then blended over the dark background by
 * hand.
 */
#include "Velmora/Design/VLColor.h"

#include <gtest/gtest.h>

#include <tuple>

namespace velmora {
namespace {

struct TokenCase {
    const char* name;
    // A pointer to the accessor, so the token is first read inside the test's loop.
    const QColor& (*token)();
    int red;
    int green;
    int blue;
};

TEST(VLColorTests, EveryOpaqueTokenHasItsExactComponents) {
    const TokenCase cases[] = {
        {"primary", &VLColor::primary, 61, 184, 160},
        {"secondary", &VLColor::secondary, 42, 123, 138},
        {"accent", &VLColor::accent, 142, 228, 200},
        {"backgroundDark", &VLColor::backgroundDark, 12, 17, 23},
        {"surface", &VLColor::surface, 20, 28, 34},
        {"surfaceElevated", &VLColor::surfaceElevated, 26, 37, 48},
        {"surfaceRaised", &VLColor::surfaceRaised, 33, 48, 64},
        {"textPrimary", &VLColor::textPrimary, 228, 237, 233},
        {"textSecondary", &VLColor::textSecondary, 155, 179, 169},
        {"textTertiary", &VLColor::textTertiary, 135, 160, 151},
        {"textOnColor", &VLColor::textOnColor, 255, 255, 255},
        {"success", &VLColor::success, 142, 228, 200},
        {"warning", &VLColor::warning, 212, 184, 118},
        {"error", &VLColor::error, 212, 112, 106},
        {"processingBlue", &VLColor::processingBlue, 90, 155, 213},
    };
    for (const TokenCase& token : cases) {
        const QColor& color = token.token();
        EXPECT_EQ(std::make_tuple(color.red(), color.green(), color.blue(), color.alpha()),
                  std::make_tuple(token.red, token.green, token.blue, 255))
            << token.name;
        // QColor's equality also compares the colour model, so a token stored as HSV would differ
        // from an RGB colour that looks the same.
        EXPECT_EQ(color.spec(), QColor::Rgb) << token.name;
    }
}

TEST(VLColorTests, SuccessIsTheAccentAndTextOnColorIsPlainWhite) {
    EXPECT_EQ(VLColor::success(), VLColor::accent());
    EXPECT_EQ(VLColor::textOnColor(), QColor(Qt::white));
}

TEST(VLColorTests, PillBorderIsTheSecondaryColourAtOneFifthOpacity) {
    const QColor& border = VLColor::pillBorder();
    // rgb() leaves the opacity out and reports 255 for it, so this compares the colour alone.
    EXPECT_EQ(border.rgb(), VLColor::secondary().rgb());
    EXPECT_NEAR(border.alphaF(), 0.2, 0.002);

    // Over the darkest background it stays visibly translucent: the result
    // is neither the background nor the border colour.
    const auto over = [&](int top, int bottom) {
        return qRound(top * border.alphaF() + bottom * (1 - border.alphaF()));
    };
    const QColor& background = VLColor::backgroundDark();
    // At opacity 0.2 the red is 42 * 0.2 + 12 * 0.8 = 18, and the whole result is (18, 38, 46).
    const QColor composed(over(border.red(), background.red()),
                          over(border.green(), background.green()),
                          over(border.blue(), background.blue()));
    EXPECT_NE(composed.rgb(), background.rgb());
    EXPECT_NE(composed.rgb(), VLColor::secondary().rgb());
}

TEST(VLColorTests, OpacityAndBrightnessAreAppliedAtTheUseSite) {
    EXPECT_NEAR(VLColor::withOpacity(VLColor::primary(), 0.35).alphaF(), 0.35, 0.002);
    // Opacity multiplies an opacity the colour already has.
    EXPECT_NEAR(VLColor::withOpacity(VLColor::pillBorder(), 0.5).alphaF(), 0.1, 0.002);

    const QColor lit = VLColor::brightened(VLColor::surfaceElevated(), 0.03);
    // The amount is added to each channel, not multiplied: 26 / 255 is about 0.102 and becomes
    // 0.132, where scaling by 1.03 would give only 0.105.
    EXPECT_NEAR(lit.redF(), 26 / 255.0 + 0.03, 0.002);
    EXPECT_NEAR(lit.blueF(), 48 / 255.0 + 0.03, 0.002);
    // White is already at the top of the range, so the sum has to be held at 1.
    EXPECT_EQ(VLColor::brightened(VLColor::textOnColor(), 0.05), VLColor::textOnColor());
    EXPECT_EQ(VLColor::brightened(VLColor::primary(), 0), VLColor::primary());
}

} // namespace
} // namespace velmora
