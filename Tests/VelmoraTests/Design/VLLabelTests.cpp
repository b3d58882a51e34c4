/*
 * Checks that a wrapped label's remembered heights never outlive what they were worked out from.
 * Each answer is compared with that of a new label set up the same way, first over repeated widths
 * and then after changes of text, font and margins.
 */
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A wrapped label remembers heights it has worked out; every change to
// what it shows must still give the height a fresh label would.
TEST(VLLabelTests, RememberedWrappedHeightsFollowEveryChange) {
    const QString longText = QStringLiteral("We reviewed the launch plan together. ").repeated(20);
    VLLabel label(longText, VLFont::font(VLTypeSize::body), VLColor::textPrimary());
    label.setWordWrap(true);
    // The new label has nothing remembered, so its answer is the reference. A property that
    // affects the height and is changed below must also be copied here.
    const auto freshHeight = [&label](int width) {
        VLLabel fresh(label.text(), label.font(), label.color());
        fresh.setWordWrap(true);
        fresh.setContentsMargins(label.contentsMargins());
        fresh.setIndent(label.indent());
        return fresh.heightForWidth(width);
    };

    const int narrow = label.heightForWidth(200);
    EXPECT_GT(narrow, label.heightForWidth(600));
    // The second round asks for widths already answered, so remembered heights are compared as
    // well as new ones.
    for (int round = 0; round < 2; ++round) {
        for (const int width : {200, 300, 400, 500, 600, 700}) {
            EXPECT_EQ(label.heightForWidth(width), freshHeight(width)) << width;
        }
    }

    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"shorter text",
         [&] {
             label.setText(QStringLiteral("Short"));
         }},
        {"longer text",
         [&] {
             label.setText(longText + longText);
         }},
        {"larger font",
         [&] {
             label.setFont(VLFont::font(VLTypeSize::title));
         }},
        {"margins",
         [&] {
             label.setContentsMargins(20, 4, 20, 4);
         }},
    };
    for (const auto& entry : changes) {
        SCOPED_TRACE(entry.change);
        // Asking before the change puts a height for this width in memory, and the changes add up
        // from one entry to the next.
        const int before = label.heightForWidth(200);
        entry.apply();
        EXPECT_EQ(label.heightForWidth(200), freshHeight(200));
        // Without a real difference a stale height would pass the check above.
        EXPECT_NE(label.heightForWidth(200), before);
    }
}

} // namespace
} // namespace velmora
