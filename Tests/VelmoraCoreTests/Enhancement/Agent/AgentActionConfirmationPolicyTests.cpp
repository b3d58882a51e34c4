/*
 * Sends spoken phrases through the real parser and hands the resulting action to the confirmation
 * policy, so each row covers both steps. Whole descriptors are compared: title, message, button
 * label and the closing flag. A change to the parser's descriptions therefore breaks these rows
 * too.
 */
#include "VelmoraCore/Enhancement/Agent/AgentActionConfirmationPolicy.h"
#include "VelmoraCore/Enhancement/Agent/AgentCommandParser.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Descriptor = AgentActionConfirmationDescriptor;

TEST(AgentActionConfirmationPolicyTests, EveryKindOfActionHasItsDialog) {
    const AgentCommandParser parser;
    // The message starts with the parser's own description, such as "Search: the weather"; script
    // and shell rows add a blank line and a warning, and they alone set the flag. The ls and rm
    // rows share the flag, the warning and the button, and differ in the title. An action the
    // parser does not understand has nothing to confirm, so it gives no descriptor.
    const struct {
        const char* spoken;
        std::optional<Descriptor> expected;
    } cases[] = {
        {"open Firefox", Descriptor{QStringLiteral("Launch App?"), QStringLiteral("Launch Firefox"),
                                    QStringLiteral("Launch"), false}},
        {"go to example.com",
         Descriptor{QStringLiteral("Open Link?"), QStringLiteral("Open https://example.com"),
                    QStringLiteral("Open"), false}},
        {"look up the weather",
         Descriptor{QStringLiteral("Search the Web?"), QStringLiteral("Search: the weather"),
                    QStringLiteral("Search"), false}},
        {"tell application Finder to activate",
         Descriptor{QStringLiteral("Run AppleScript?"),
                    QStringLiteral("Script: tell application finder to activate...\n\n"
                                   "AppleScript can control other apps and Linux on your behalf."),
                    QStringLiteral("Run Script"), true}},
        {"execute ls ~/Documents",
         Descriptor{QStringLiteral("Run Terminal Command?"),
                    QStringLiteral("Run: ls ~/Documents\n\n"
                                   "Shell commands can change files, apps, and system state."),
                    QStringLiteral("Run Command"), true}},
        {"execute rm notes.txt",
         Descriptor{QStringLiteral("Run Shell Command?"),
                    QStringLiteral("Run: rm notes.txt\n\n"
                                   "Shell commands can change files, apps, and system state."),
                    QStringLiteral("Run Command"), true}},
        {"sing a song", std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AgentActionConfirmationPolicy::descriptor(
                      parser.parse(QString::fromUtf8(testCase.spoken))),
                  testCase.expected)
            << testCase.spoken;
    }
}

} // namespace
} // namespace velmora
