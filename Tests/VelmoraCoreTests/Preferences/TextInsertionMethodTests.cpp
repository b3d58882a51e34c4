/*
 * Pins the stored text, listing order, titles and details of the text insertion methods. The
 * stored strings are checked in both directions, from method to text and back, because a changed
 * string would no longer match settings already saved.
 */
#include "VelmoraCore/Preferences/TextInsertionMethod.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TextInsertionMethodTests, RawValuesAreTheStoredStrings) {
    const std::pair<TextInsertionMethod, QString> cases[] = {
        {TextInsertionMethod::automatic, "automatic"},
        {TextInsertionMethod::clipboardShortcut, "clipboardShortcut"},
    };
    // Stops the test when a method is added without a row here, and keeps the index below inside
    // both lists.
    ASSERT_EQ(std::size(cases), allTextInsertionMethods.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& [method, rawValue] = cases[index];
        EXPECT_EQ(allTextInsertionMethods[index], method) << "listing order";
        EXPECT_EQ(toRawValue(method), rawValue);
        EXPECT_EQ(id(method), rawValue);
        EXPECT_EQ(textInsertionMethodFromRawValue(rawValue), method);
    }
}

TEST(TextInsertionMethodTests, UnknownRawValuesYieldNoMethod) {
    // Matching is exact: other capitals, a mere prefix, a leading space and empty text all give no
    // method instead of a default.
    for (const QString rawValue :
         {"", "Automatic", "clipboard", "clipboardshortcut", " automatic"}) {
        EXPECT_EQ(textInsertionMethodFromRawValue(rawValue), std::nullopt)
            << rawValue.toStdString();
    }
}

TEST(TextInsertionMethodTests, TitlesAndDetailsDescribeEachMethod) {
    EXPECT_EQ(title(TextInsertionMethod::automatic), "Automatic");
    EXPECT_EQ(title(TextInsertionMethod::clipboardShortcut), "Clipboard Shortcut");
    EXPECT_EQ(detail(TextInsertionMethod::automatic),
              "Use direct field insertion when available, then fall back to clipboard paste.");
    EXPECT_EQ(detail(TextInsertionMethod::clipboardShortcut),
              "Copy the transcript and send Ctrl+V after the configured delay.");
}

} // namespace
} // namespace velmora
