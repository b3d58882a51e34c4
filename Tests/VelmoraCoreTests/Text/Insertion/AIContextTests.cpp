/*
 * Checks the text block that an AIContext writes for a prompt: a heading, then one labelled line
 * for each field worth writing, or an empty string when there is none.
 */
#include "VelmoraCore/Text/Insertion/AIContext.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AIContextTests, ContextBlockWritesTheFieldsThatHaveSomethingToSay) {
    struct Case {
        const char* name;
        AIContext context;
        QString expected;
    };
    // The values are given in the order selection, application name, bundle identifier, window
    // title, nearby text, clipboard. The block writes them in another order, with the application
    // first and the selection fourth. Only the application name is written when present but empty;
    // other empty fields are left out.
    const Case cases[] = {
        {"every field",
         AIContext{"the selection", "Mail", "org.gnome.Mail", "Inbox", "Dear Ann,", "copied"},
         "\n\nContext:\nActive application: Mail\nBundle identifier: org.gnome.Mail\n"
         "Window title: Inbox\nSelected text: the selection\nFocused text nearby: Dear Ann,\n"
         "Recent clipboard: copied"},
        {"an application name that is present but empty still counts",
         AIContext{std::nullopt, "", "", std::nullopt, "", std::nullopt},
         "\n\nContext:\nActive application: "},
        {"no application name and only empty fields", AIContext{"", std::nullopt, "", "", "", ""},
         ""},
        {"nothing at all", AIContext{}, ""},
        {"values are inserted as they are",
         AIContext{" two\nlines ", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt},
         "\n\nContext:\nSelected text:  two\nlines "},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testCase.context.contextPrompt(), testCase.expected) << testCase.name;
    }
}

} // namespace
} // namespace velmora
