/*
 * Checks how a stored shortcut, made of modifier bits and a display label, becomes a QKeySequence.
 * The key comes from the last word of the label and the modifiers from the bits alone; without a
 * key the caller's fallback is returned. The parameterized cases cover the label on its own, and
 * the plain tests cover the bits, the fallback rule and the built-in chords that serve as
 * fallbacks.
 */
#include "Velmora/Services/Shortcuts/KeyboardShortcutFallbackProvider.h"
#include "Velmora/Services/Shortcuts/KeyboardShortcutMapping.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using KeyboardShortcutMapping::keyboardShortcut;
using KeyboardShortcutMapping::keyEquivalent;

// Each constant is a single bit, so a chord is their union: option | shift is 0xA0000. They map to
// Qt's META, ALT, CTRL and SHIFT in this order, so command is not Ctrl here.
constexpr quint64 command = 0x100000;
constexpr quint64 option = 0x80000;
constexpr quint64 control = 0x40000;
constexpr quint64 shift = 0x20000;

// The name becomes part of the gtest name, so it must be unique and hold only letters, digits or
// underscores. A key of nullopt means the label names none.
struct KeyCase {
    std::string name;
    QString display;
    std::optional<Qt::Key> key;
};

class KeyEquivalentTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyEquivalentTest, NamesTheKeyOfTheLastWord) {
    EXPECT_EQ(keyEquivalent(GetParam().display), GetParam().key);
}

// Special words match exactly: "Space" is Key_Space, while "space" falls to the rule for other
// words and gives its first character, S. "Key42" gives K in the same way. Letters are
// upper-cased, so é (0xE9) is expected as 0xC9. Trailing spaces do not produce an empty last word.
INSTANTIATE_TEST_SUITE_P(
    KeyboardShortcutMapping, KeyEquivalentTest,
    testing::Values(
        KeyCase{"Space", "⌥⌘ Space", Qt::Key_Space}, KeyCase{"Return", "⌘ Return", Qt::Key_Return},
        KeyCase{"Tab", "⌃ Tab", Qt::Key_Tab},
        KeyCase{"DeleteIsBackspace", "⌘ Delete", Qt::Key_Backspace},
        KeyCase{"Escape", "Escape", Qt::Key_Escape}, KeyCase{"LeftArrow", "⌘ ←", Qt::Key_Left},
        KeyCase{"RightArrow", "⌘ →", Qt::Key_Right}, KeyCase{"UpArrow", "⌘ ↑", Qt::Key_Up},
        KeyCase{"DownArrow", "⌥ ↓", Qt::Key_Down}, KeyCase{"Letter", "⇧⌘ K", Qt::Key_K},
        KeyCase{"LowerCaseLetterIsTheSameKey", "⌘ k", Qt::Key_K},
        KeyCase{"FirstCharacterOfAnyOtherWord", "⌘ Key42", Qt::Key_K},
        KeyCase{"SpecialWordsAreCaseSensitive", "⌘ space", Qt::Key_S},
        KeyCase{"Punctuation", "⌘ ,", Qt::Key_Comma}, KeyCase{"Digit", "⌘ 5", Qt::Key_5},
        KeyCase{"RunsOfSpacesAndTrailingSpaces", "  ⌘   Return  ", Qt::Key_Return},
        KeyCase{"OnlyTheLastWordCounts", "Space Tab", Qt::Key_Tab},
        KeyCase{"ANonLatinCharacter", "⌘ é", static_cast<Qt::Key>(0xC9)},
        KeyCase{"Empty", "", std::nullopt}, KeyCase{"OnlySpaces", "   ", std::nullopt}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(KeyboardShortcutMappingTest, StoredModifierBitsAreTheGlobalHotkeysKeys) {
    const QKeySequence fallback(Qt::CTRL | Qt::Key_1);
    // The key code is 0 in every call, since the label supplies the key. No expected result equals
    // Ctrl+1, so a wrong fall back to it would show.
    const auto mapped = [&](quint64 flags, const char* display) {
        return keyboardShortcut(ModeShortcut{0, flags, QString::fromUtf8(display)}, fallback);
    };
    EXPECT_EQ(mapped(command, "⌘ K"), QKeySequence(Qt::META | Qt::Key_K));
    EXPECT_EQ(mapped(control, "⌃ K"), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(mapped(option | shift, "⌥⇧ Space"),
              QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Space));
    EXPECT_EQ(mapped(command | option | control | shift, "⌃⌥⇧⌘ ↓"),
              QKeySequence(Qt::META | Qt::ALT | Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    // The glyphs in the label play no part; caps lock, Fn and device bits
    // bring no modifier.
    EXPECT_EQ(mapped(0x10000 | 0x800000 | 0x40, "⌘ K"), QKeySequence(Qt::Key_K));
    // Flags of zero are still a valid chord: the result is the bare key, neither the fallback nor
    // a chord with the label's ⌘.
    EXPECT_EQ(mapped(0, "⌘ Delete").toString(QKeySequence::PortableText), "Backspace");
}

// A missing shortcut, an empty label and a blank label all yield the fallback. The key code 40 and
// the command bit do not make up for a label without a key.
TEST(KeyboardShortcutMappingTest, FallsBackWithoutAChordOrAKey) {
    const QKeySequence fallback(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(keyboardShortcut(std::nullopt, fallback), fallback);
    EXPECT_EQ(keyboardShortcut(ModeShortcut{40, command, ""}, fallback), fallback);
    EXPECT_EQ(keyboardShortcut(ModeShortcut{40, command, "   "}, fallback), fallback);
}

// Chords need not be unique across the action types: copySelected and copyLatestTranscription both
// give Ctrl+C. deleteSelected is the one without a modifier.
TEST(KeyboardShortcutMappingTest, BuiltInChordsUseCtrl) {
    const auto text = [](const QKeySequence& sequence) {
        return sequence.toString(QKeySequence::PortableText);
    };
    EXPECT_EQ(text(fallbackKeyboardShortcut(WorkspaceShortcutAction::home)), "Ctrl+1");
    EXPECT_EQ(text(fallbackKeyboardShortcut(WorkspaceShortcutAction::meetings)), "Ctrl+2");
    EXPECT_EQ(text(fallbackKeyboardShortcut(WorkspaceShortcutAction::history)), "Ctrl+3");
    EXPECT_EQ(text(fallbackKeyboardShortcut(WorkspaceShortcutAction::setup)), "Ctrl+4");
    EXPECT_EQ(text(fallbackKeyboardShortcut(WorkspaceShortcutAction::audioSources)), "Ctrl+5");
    EXPECT_EQ(text(fallbackKeyboardShortcut(HistoryShortcutAction::focusSearch)), "Ctrl+F");
    EXPECT_EQ(text(fallbackKeyboardShortcut(HistoryShortcutAction::copySelected)), "Ctrl+C");
    EXPECT_EQ(text(fallbackKeyboardShortcut(HistoryShortcutAction::deleteSelected)), "Backspace");
    EXPECT_EQ(text(fallbackKeyboardShortcut(InterfaceShortcutAction::openSettings)), "Ctrl+,");
    EXPECT_EQ(text(fallbackKeyboardShortcut(InterfaceShortcutAction::copyLatestTranscription)),
              "Ctrl+C");
    EXPECT_EQ(text(fallbackKeyboardShortcut(InterfaceShortcutAction::saveEditedHistoryRecord)),
              "Ctrl+Return");
}

TEST(KeyboardShortcutMappingTest, AConfiguredChordReplacesTheBuiltInOne) {
    // The bits 0x40000 | 0x20000 give Ctrl+Shift and the last word gives 1. The built-in chord for
    // home is Ctrl+1, so the Shift proves which of the two was used.
    const ModeShortcut configured{18, control | shift, QStringLiteral("⌃⇧ 1")};
    EXPECT_EQ(keyboardShortcut(configured, fallbackKeyboardShortcut(WorkspaceShortcutAction::home))
                  .toString(QKeySequence::PortableText),
              "Ctrl+Shift+1");
}

} // namespace
} // namespace velmora
