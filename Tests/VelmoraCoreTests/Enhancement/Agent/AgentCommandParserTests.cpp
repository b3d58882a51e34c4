/*
 * Pins down how dictated text becomes one AgentAction. Small helpers build the expected action for
 * each type with the exact description the parser must give, and expectParses compares whole
 * actions. The tables follow the precedence between readings: addresses come first, then searches,
 * shell commands, scripts and launches, and what is left is unknown. The last two tests check the
 * destructive markers and the raw values without going through parse.
 */
#include "VelmoraCore/Enhancement/Agent/AgentCommandParser.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Type = AgentActionType;

// The step is 10 points relative to the current volume. The full text is expected as the target,
// while the description shows just its first 40 characters.
const QString raiseVolume =
    QStringLiteral("set volume output volume ((output volume of (get volume settings)) + 10)");
const QString lowerVolume =
    QStringLiteral("set volume output volume ((output volume of (get volume settings)) - 10)");
const QString muteVolume = QStringLiteral("set volume with output muted");

AgentAction openURL(const QString& address) {
    return {Type::openURL, address, false, QStringLiteral("Open ") + address};
}
AgentAction webSearch(const QString& query) {
    return {Type::webSearch, query, false, QStringLiteral("Search: ") + query};
}
// The mark is a parameter here because it depends on the command; the other helpers fix it to
// false.
AgentAction shell(const QString& command, bool destructive) {
    return {Type::runShellCommand, command, destructive, QStringLiteral("Run: ") + command};
}
// Target and shown text are separate because the description holds only the start of a long
// script. The dots follow even when nothing was cut: muteVolume has 28 characters and still gets
// them.
AgentAction script(const QString& text, const QString& shown) {
    return {Type::runAppleScript, text, false, QStringLiteral("Script: ") + shown + "..."};
}
AgentAction launch(const QString& name) {
    return {Type::launchApp, name, false, QStringLiteral("Launch ") + name};
}
// The target is the input as it came, with its blanks and capitals, and not a trimmed or
// lower-cased copy.
AgentAction unknown(const QString& text) {
    return {Type::unknown, text, false, QStringLiteral("Unknown command")};
}

struct Case {
    const char* behaviour;
    QString spoken;
    AgentAction expected;
};

// One parser serves all rows, so a result must not depend on what was parsed before it.
void expectParses(const std::vector<Case>& cases) {
    const AgentCommandParser parser;
    for (const Case& testCase : cases) {
        EXPECT_EQ(parser.parse(testCase.spoken), testCase.expected) << testCase.behaviour;
    }
}

TEST(AgentCommandParserTests, AddressesWinOverEveryOtherReadingAndKeepTheirLetters) {
    expectParses({
        {"a full address with a path and a query",
         QStringLiteral("Open https://example.com/docs/page?lang=en&id=4"),
         openURL(QStringLiteral("https://example.com/docs/page?lang=en&id=4"))},
        {"a full stop after the address stays in it", QStringLiteral("open https://example.com."),
         openURL(QStringLiteral("https://example.com."))},
        {"an address anywhere in a search phrase", QStringLiteral("search http://example.org/a b"),
         openURL(QStringLiteral("http://example.org/a"))},
        {"a bare domain after go to", QStringLiteral("go to example.com"),
         openURL(QStringLiteral("https://example.com"))},
        {"a three-part domain after visit", QStringLiteral("visit news.example.co.uk"),
         openURL(QStringLiteral("https://news.example.co"))},
        {"a www domain after open", QStringLiteral("open www.example.com"),
         openURL(QStringLiteral("https://www.example.com"))},
        {"a path keeps its capitals", QStringLiteral("Open HTTPS://Example.com/Docs/README.md"),
         openURL(QStringLiteral("HTTPS://Example.com/Docs/README.md"))},
        {"a bare domain keeps its capitals", QStringLiteral("Navigate to GitHub.com"),
         openURL(QStringLiteral("https://GitHub.com"))},
        {"word characters of any script", QStringLiteral("visit παράδειγμα.ελ"),
         openURL(QStringLiteral("https://παράδειγμα.ελ"))},
        {"no dot launches instead", QStringLiteral("go to safari"),
         launch(QStringLiteral("Safari"))},
        {"launch is no address lead-in and a www name is no application",
         QStringLiteral("launch www.example.com"),
         unknown(QStringLiteral("launch www.example.com"))},
    });
}

TEST(AgentCommandParserTests, SearchesShellCommandsScriptsAndLaunchesInTheirOrder) {
    // Order decides where phrases overlap: "What is the volume" is a search before the volume
    // rules see it, and "run command ls" is a shell command before "run" can launch anything.
    // Queries and scripts are lower-cased, but a shell command keeps its letters, since
    // ~/Documents and ~/documents are different paths on Linux. Taking a wake phrase out of the
    // middle of a command leaves the blanks on both sides, hence the double space in "ls  -la
    // ~/Music".
    expectParses({
        {"search for alone searches for for", QStringLiteral("search for"),
         webSearch(QStringLiteral("for"))},
        {"a search query is lower-cased", QStringLiteral("Google Best Pizza In Town"),
         webSearch(QStringLiteral("best pizza in town"))},
        {"a question about the volume is a search", QStringLiteral("What is the volume"),
         webSearch(QStringLiteral("the volume"))},
        {"run command alone launches Command", QStringLiteral("run command"),
         launch(QStringLiteral("Command"))},
        {"run command with a command", QStringLiteral("run command ls"),
         shell(QStringLiteral("ls"), false)},
        {"a destructive command", QStringLiteral("execute rm -rf /tmp/x"),
         shell(QStringLiteral("rm -rf /tmp/x"), true)},
        {"information contains format", QStringLiteral("execute echo information"),
         shell(QStringLiteral("echo information"), true)},
        {"a shell command keeps its letters", QStringLiteral("Execute ls ~/Documents"),
         shell(QStringLiteral("ls ~/Documents"), false)},
        {"a marker in capitals still marks", QStringLiteral("Terminal SUDO ls"),
         shell(QStringLiteral("SUDO ls"), true)},
        {"a wake phrase inside a command goes, the letters around it stay",
         QStringLiteral("Execute ls Hey Velmora -la ~/Music"),
         shell(QStringLiteral("ls  -la ~/Music"), false)},
        {"a tell statement is a lower-cased script",
         QStringLiteral("Tell application Finder to activate"),
         script(QStringLiteral("tell application finder to activate"),
                QStringLiteral("tell application finder to activate"))},
        {"an applescript request", QStringLiteral("AppleScript   display dialog \"Hi\"  "),
         script(QStringLiteral("display dialog \"hi\""), QStringLiteral("display dialog \"hi\""))},
        {"applescript alone is nothing", QStringLiteral("AppleScript   "),
         unknown(QStringLiteral("AppleScript   "))},
        {"volume up", QStringLiteral("turn the volume up"),
         script(raiseVolume, raiseVolume.left(40))},
        {"up inside another word", QStringLiteral("volume setup"),
         script(raiseVolume, raiseVolume.left(40))},
        {"volume down", QStringLiteral("make the volume quieter"),
         script(lowerVolume, lowerVolume.left(40))},
        {"mute with volume", QStringLiteral("mute the volume"), script(muteVolume, muteVolume)},
        {"mute without volume", QStringLiteral("mute"), unknown(QStringLiteral("mute"))},
        {"volume alone", QStringLiteral("volume"), unknown(QStringLiteral("volume"))},
        {"every word of a name capitalised",
         QStringLiteral("hey whisper launch visual STUDIO code"),
         launch(QStringLiteral("Visual Studio Code"))},
        {"a wake phrase before a launch", QStringLiteral("Hey Velmora open Safari"),
         launch(QStringLiteral("Safari"))},
        {"a comma after the wake phrase leaves nothing known",
         QStringLiteral("Hey Velmora, open Safari"),
         unknown(QStringLiteral("Hey Velmora, open Safari"))},
    });
}

TEST(AgentCommandParserTests, AnyTextGivesExactlyOneAction) {
    const QString longWord(10'000, u'a');
    // Nine characters repeated 1,111 times make 9,999. Only the first "open " is taken as a
    // lead-in, so the expected name is "The " followed by the other 1,110 pairs, with the last
    // blank trimmed.
    const QString longSentence = QStringLiteral("open the ").repeated(1'111);
    // 39 letters, then one user-perceived character of several code units.
    const QString letters(39, u'x');
    // A thumb and a skin tone, each a surrogate pair, so four UTF-16 units. After 39 letters, a
    // cut at 40 units would leave half a pair; counted as a reader sees them, the emoji is the
    // 40th character and stays whole.
    const QString thumbs = QStringLiteral("👍🏽");
    // Two units, a plain e and a combining accent; a cut at 40 units would drop the accent.
    const QString accented = QStringLiteral("e\u0301");
    // Several rows guard against lower-casing that changes more than single letters. Full Unicode
    // lower-casing turns İ into two code points, so a position found in the lowered text no longer
    // fits the original, and a command cut by it would lose or gain letters. The same change keeps
    // "TERMİNAL" from matching "terminal". In the Greek query the last Σ of a word must become ς,
    // which a letter-by-letter mapping would turn into σ.
    expectParses({
        {"empty", QString(), unknown(QString())},
        {"blank", QStringLiteral(" \n\t "), unknown(QStringLiteral(" \n\t "))},
        {"a wake phrase alone", QStringLiteral("hey velmora"),
         unknown(QStringLiteral("hey velmora"))},
        {"ten thousand letters", longWord, unknown(longWord)},
        {"a ten-thousand-letter command", QStringLiteral("execute ") + longWord,
         shell(longWord, false)},
        {"ten thousand characters of lead-ins", longSentence,
         launch(QStringLiteral("The ") + QStringLiteral("Open The ").repeated(1'110).trimmed())},
        {"an emoji at the cut stays whole",
         QStringLiteral("applescript ") + letters + thumbs + QStringLiteral("yz"),
         script(letters + thumbs + QStringLiteral("yz"), letters + thumbs)},
        {"a combining mark at the cut stays with its letter",
         QStringLiteral("applescript ") + letters + accented + QStringLiteral("yz"),
         script(letters + accented + QStringLiteral("yz"), letters + accented)},
        {"Greek lower-cases with its final sigma", QStringLiteral("Search ΟΔΟΣ ΚΑΙ ΠΟΛΗ"),
         webSearch(QStringLiteral("οδος και πολη"))},
        {"a Greek command keeps its letters", QStringLiteral("execute echo ΟΔΟΣ"),
         shell(QStringLiteral("echo ΟΔΟΣ"), false)},
        {"a dotted capital I stays whole in a command", QStringLiteral("Execute ls İstanbul/İzmir"),
         shell(QStringLiteral("ls İstanbul/İzmir"), false)},
        {"a dotted capital I at the very end", QStringLiteral("EXECUTE LS İ"),
         shell(QStringLiteral("LS İ"), false)},
        {"a dotted capital I in a lead-in makes it no lead-in", QStringLiteral("TERMİNAL ls"),
         unknown(QStringLiteral("TERMİNAL ls"))},
        {"a capitalised name from another script", QStringLiteral("launch ÉCLAIR ÜBER"),
         launch(QStringLiteral("Éclair Über"))},
    });
}

TEST(AgentCommandParserTests, DestructiveMarkersMatchInAnyLetterCase) {
    struct Marked {
        const char* command;
        bool destructive;
    };
    // The letters rm alone are not enough: "rm notes.txt" is marked, while "firmware" and "grep
    // rm" are not. An empty command carries no mark.
    const Marked cases[] = {
        {"rm notes.txt", true},    {"RMDIR old", true},        {"Sudo ls", true},
        {"dd if=a of=b", true},    {"chown me x", true},       {"echo x > /dev/null", true},
        {"KILLALL firefox", true}, {"echo information", true}, {"ls -la", false},
        {"firmware", false},       {"grep rm", false},         {"", false},
    };
    for (const Marked& testCase : cases) {
        EXPECT_EQ(AgentCommandParser::isDestructiveCommand(QString::fromUtf8(testCase.command)),
                  testCase.destructive)
            << testCase.command;
    }
}

TEST(AgentCommandParserTests, TypesReadBackOnlyFromTheirRawValues) {
    // Reading a raw value back must return the type it came from, for each type in the list.
    for (const AgentActionType type : allAgentActionTypes) {
        EXPECT_EQ(agentActionTypeFromRawValue(toRawValue(type)), type);
    }
    EXPECT_EQ(toRawValue(AgentActionType::runAppleScript), QStringLiteral("apple_script"));
    EXPECT_EQ(toRawValue(AgentActionType::runShellCommand), QStringLiteral("shell_command"));
    // Raw values match letter for letter, so neither other capitals nor the enumerator's own name
    // is accepted.
    EXPECT_EQ(agentActionTypeFromRawValue(QStringLiteral("Launch_App")), std::nullopt);
    EXPECT_EQ(agentActionTypeFromRawValue(QStringLiteral("launchApp")), std::nullopt);
}

} // namespace
} // namespace velmora
