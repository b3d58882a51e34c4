/*
 * Runs HotkeyCommandArgument::find over a table of command lines and compares both parts of its
 * result: whether the option was there, and which command its word named.
 */
#include "Velmora/App/HotkeyCommandArgument.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

struct ArgumentCase {
    const char* name;
    std::vector<const char*> arguments;
    // {false, nullopt} means the option is absent, {true, nullopt} that it is there without a
    // usable word. "--hotkeys press" gives the first, since a matching prefix is not enough;
    // "--hotkey Press" gives the second.
    HotkeyCommandArgument expected;
};

TEST(HotkeyCommandArgumentTest, FindsTheCommandAndTellsAMissingOrUnknownWordApart) {
    const std::vector<ArgumentCase> cases{
        {"no option", {"dantrel"}, {false, std::nullopt}},
        {"a link", {"dantrel", "velmora://record"}, {false, std::nullopt}},
        {"press", {"dantrel", "--hotkey", "press"}, {true, HotkeyCommand::press}},
        {"release", {"dantrel", "--hotkey", "release"}, {true, HotkeyCommand::release}},
        {"tap with =", {"dantrel", "--hotkey=tap"}, {true, HotkeyCommand::tap}},
        {"after a toolkit option",
         {"dantrel", "-platform", "xcb", "--hotkey", "tap"},
         {true, HotkeyCommand::tap}},
        {"unknown word", {"dantrel", "--hotkey", "hold"}, {true, std::nullopt}},
        {"words are exact", {"dantrel", "--hotkey", "Press"}, {true, std::nullopt}},
        {"no word", {"dantrel", "--hotkey"}, {true, std::nullopt}},
        {"an empty word with =", {"dantrel", "--hotkey="}, {true, std::nullopt}},
        {"a longer option", {"dantrel", "--hotkeys", "press"}, {false, std::nullopt}},
    };
    for (const ArgumentCase& c : cases) {
        // Unlike main's argv, the vector has no null pointer after its last element, so the count
        // is the only bound: 2 for a trailing "--hotkey".
        EXPECT_EQ(
            HotkeyCommandArgument::find(static_cast<int>(c.arguments.size()), c.arguments.data()),
            c.expected)
            << c.name;
    }
}

} // namespace
} // namespace velmora
