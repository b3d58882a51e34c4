/*
 * Checks how the body of a completion notice is chosen. With previews off, a fixed sentence hides
 * the text, even an empty one; with previews on, the trimmed text is shown up to a limit.
 */
#include "VelmoraCore/System/Notifications/NotificationPreviewPolicy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using NotificationPreviewPolicy::transcriptionBody;

TEST(NotificationPreviewPolicyTests, PreviewsOffHideTheText) {
    for (const QString& preview : {QString(), QStringLiteral("Private words")}) {
        EXPECT_EQ(transcriptionBody(preview, false, 100),
                  "Dantrel finished transcribing. Open the app to review the text.");
    }
}

TEST(NotificationPreviewPolicyTests, PreviewsOnShowTheTrimmedTextCutWithoutAMark) {
    const QString longText = QString(150, u'a');
    EXPECT_EQ(transcriptionBody(longText, true, 100), QString(100, u'a'));
    EXPECT_EQ(transcriptionBody(QStringLiteral("  \n Short one.\n"), true, 100), "Short one.");
    // Nothing is left after trimming, so a shorter fixed sentence stands in even though previews
    // are on.
    EXPECT_EQ(transcriptionBody(QStringLiteral(" \n\t "), true, 100),
              "Dantrel finished transcribing.");
    EXPECT_EQ(transcriptionBody(QStringLiteral("exact"), true, 5), "exact");
}

TEST(NotificationPreviewPolicyTests, TheLimitCountsCharactersAsReadersSeeThem) {
    // Three user-perceived characters, never cut inside one: an emoji of
    // two code units, a letter with a combining accent, a flag.
    const QString text = QStringLiteral("\U0001F600e\u0301\U0001F1EB\U0001F1F7tail");
    // The three characters take 2, 2 and 4 code units, so a limit of 3 keeps 8 units; counting
    // units would cut the accented letter apart.
    EXPECT_EQ(transcriptionBody(text, true, 3),
              QStringLiteral("\U0001F600e\u0301\U0001F1EB\U0001F1F7"));
    EXPECT_EQ(transcriptionBody(text, true, 1), QStringLiteral("\U0001F600"));
}

} // namespace
} // namespace velmora
