/*
 * Checks the wording that tells a user which context goes to an AI provider, in two forms: a
 * footer sentence built from three switches of a mode, and a list of categories built from the
 * values a given context holds. Both tests walk a table and compare whole values, so a change of
 * wording, order or punctuation fails them.
 */
#include "VelmoraCore/Enhancement/Presentation/AIContextPrivacyDisclosure.h"
#include "VelmoraCore/Text/Insertion/AIContext.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AIContextPrivacyDisclosureTests, ModeFooterListsTheContextTheModeReads) {
    struct Case {
        bool selected;
        bool application;
        bool clipboard;
        std::optional<QString> expected;
    };
    const QString tail =
        QStringLiteral(" may be sent to your configured AI provider when this mode enhances text.");
    // With no switch set the answer is nullopt, not an empty sentence. Two items are joined with
    // "and", three with commas and a final "and".
    const Case cases[] = {
        {false, false, false, std::nullopt},
        {true, false, false, "Selected text" + tail},
        {true, false, true, "Selected text and clipboard contents" + tail},
        {false, true, false, "application details" + tail},
        {true, true, true, "Selected text, application details, and clipboard contents" + tail},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(AIContextPrivacyDisclosure::modeFooter(testCase.selected, testCase.application,
                                                         testCase.clipboard),
                  testCase.expected)
            << testCase.selected << testCase.application << testCase.clipboard;
    }
}

TEST(AIContextPrivacyDisclosureTests, EnhancementCategoriesFollowTheContextPresent) {
    struct Case {
        const char* name;
        AIContext context;
        QStringList expected;
    };
    // The transcript is listed even for an empty context. A window title or a bundle identifier
    // alone is enough for "active app details", and name, identifier and title together still give
    // that entry once.
    const Case cases[] = {
        {"no context", AIContext{}, {"transcript text"}},
        {"only a window title",
         AIContext{std::nullopt, std::nullopt, std::nullopt, "Inbox", std::nullopt, std::nullopt},
         {"transcript text", "active app details"}},
        {"empty texts count as absent", AIContext{"", "", "", "", "", ""}, {"transcript text"}},
        {"everything",
         AIContext{"selection", "Mail", "org.gnome.Mail", "Inbox", "nearby", "clipboard"},
         {"transcript text", "selected text", "active app details", "focused text nearby",
          "clipboard context"}},
        {"bundle identifier alone is app details",
         AIContext{std::nullopt, std::nullopt, "org.gnome.Mail", std::nullopt, std::nullopt,
                   "clip"},
         {"transcript text", "active app details", "clipboard context"}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(AIContextPrivacyDisclosure::aiEnhancementCategories(testCase.context),
                  testCase.expected)
            << testCase.name;
    }
}

} // namespace
} // namespace velmora
