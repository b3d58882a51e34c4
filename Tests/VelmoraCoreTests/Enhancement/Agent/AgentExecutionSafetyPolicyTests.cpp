/*
 * Checks the screening of an action's text before it is carried out. evaluateShellCommand and
 * evaluateAppleScript look at the text alone and answer with allow or with a block that carries a
 * fixed reason; evaluate chooses between them by the action's type and lets other types pass. The
 * strings are only compared here, never executed.
 */
#include "VelmoraCore/Enhancement/Agent/AgentExecutionSafetyPolicy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace agentExecutionSafetyPolicyTests {

namespace Policy = AgentExecutionSafetyPolicy;
using Decision = AgentExecutionSafetyDecision;

// A block is compared together with its reason, so a row fails when a text is refused by a
// different rule than the one expected.
const Decision allowed = Decision::allow();
const Decision operators = Decision::block(Policy::shellOperatorReason);
const Decision destructive = Decision::block(Policy::destructiveCommandReason);
const Decision script = Decision::block(Policy::appleScriptReason);

struct Case {
    QString text;
    Decision expected;
};

TEST(AgentExecutionSafetyPolicyTests, ShellCommandsAreScreenedOperatorsFirst) {
    // Operators are looked for first: "ls\nrm -rf /" breaks two rules and is refused for its line
    // break. A plain $HOME passes, while ${HOME} and $(date) count as operators. Blocking is
    // narrower than the parser's destructive mark, which "rm notes.txt" and "sudo ls" carry
    // although they are allowed here. The text after a leading osascript -e is judged as a script,
    // in either kind of quotes and with blanks around the command; a lone quote or a missing
    // script must be handled without a refusal.
    const Case cases[] = {
        {QStringLiteral("ls -la"), allowed},
        {QStringLiteral("echo $HOME"), allowed},
        {QStringLiteral("rm notes.txt"), allowed},
        {QStringLiteral("sudo ls"), allowed},
        {QStringLiteral("ls | wc -l"), operators},
        {QStringLiteral("echo hi > out.txt"), operators},
        {QStringLiteral("sort < in.txt"), operators},
        {QStringLiteral("cd x && ls"), operators},
        {QStringLiteral("false || ls"), operators},
        {QStringLiteral("ls; ls"), operators},
        {QStringLiteral("echo $(date)"), operators},
        {QStringLiteral("echo ${HOME}"), operators},
        {QStringLiteral("echo `date`"), operators},
        {QStringLiteral("ls\nrm -rf /"), operators},
        {QStringLiteral(":(){ :|:& };:"), operators},
        {QStringLiteral("rm -rf / --no-preserve-root"), destructive},
        {QStringLiteral("rm -rf ~/Downloads/x"), destructive},
        {QStringLiteral("sudo rm x"), destructive},
        {QStringLiteral("mkfs.ext4 /dev/sda1"), destructive},
        {QStringLiteral("dd if=/dev/zero of=disk.img"), destructive},
        {QStringLiteral("diskutil eraseDisk JHFS+ X disk2"), destructive},
        {QStringLiteral("shutdown -h now"), destructive},
        {QStringLiteral("systemctl reboot"), destructive},
        {QStringLiteral("echo halting"), destructive},
        {QStringLiteral("format disk"), destructive},
        // Judged on a lower-cased copy: the dictated letters do not slip past.
        {QStringLiteral("RM -RF ~/Music"), destructive},
        {QStringLiteral("Sudo RM x"), destructive},
        {QStringLiteral("SHUTDOWN now"), destructive},
        {QStringLiteral("osascript -e 'tell application finder to empty trash'"), script},
        {QStringLiteral("  osascript -e \"Delete every file\"  "), script},
        {QStringLiteral("osascript -e 'beep' -e 'do shell script'"), script},
        {QStringLiteral("osascript -e 'beep'"), allowed},
        {QStringLiteral("osascript -e '"), allowed},
        {QStringLiteral("osascript ~/x.scpt"), allowed},
        {QStringLiteral("osascript -e"), allowed},
        {QStringLiteral("echo osascript -e 'empty trash'"), allowed},
        {QString(), allowed},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Policy::evaluateShellCommand(testCase.text), testCase.expected)
            << testCase.text.toStdString();
    }
}

TEST(AgentExecutionSafetyPolicyTests, ScriptsThatShellOutOrDeleteAreRefused) {
    // Phrases are matched, not single words: "delete every" is refused, while a closing "to
    // delete" is not. Letter case does not matter. Shell operators mean nothing in a script, so
    // the row with a semicolon and a bar passes.
    const Case cases[] = {
        {QStringLiteral("delete every file of desktop"), script},
        {QStringLiteral("tell application \"Finder\" to delete"), allowed},
        {QStringLiteral("do shell script \"ls\""), script},
        {QStringLiteral("tell application finder to Move To Trash"), script},
        {QStringLiteral("tell application finder to EMPTY TRASH"), script},
        {QStringLiteral("erase disk"), script},
        {QStringLiteral("display dialog \"hi\""), allowed},
        {QStringLiteral("set volume output volume 10; beep | say"), allowed},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Policy::evaluateAppleScript(testCase.text), testCase.expected)
            << testCase.text.toStdString();
    }
}

TEST(AgentExecutionSafetyPolicyTests, OnlyScriptsAndShellCommandsAreJudged) {
    // Breaks the rules of both screens, with && for the shell and "do shell script" for scripts,
    // so the reason tells which screen ran and an allow tells that neither did.
    const QString dangerous = QStringLiteral("rm -rf / && do shell script");
    const struct {
        AgentActionType type;
        Decision expected;
    } cases[] = {
        {AgentActionType::runShellCommand, operators}, {AgentActionType::runAppleScript, script},
        {AgentActionType::launchApp, allowed},         {AgentActionType::openURL, allowed},
        {AgentActionType::webSearch, allowed},         {AgentActionType::unknown, allowed},
    };
    for (const auto& testCase : cases) {
        // The destructive mark is true in each row, yet four types are allowed: the type and the
        // text decide, not the mark.
        EXPECT_EQ(Policy::evaluate({testCase.type, dangerous, true, dangerous}), testCase.expected)
            << toRawValue(testCase.type).toStdString();
    }
}

} // namespace agentExecutionSafetyPolicyTests
} // namespace
} // namespace velmora
