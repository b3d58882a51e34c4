/*
 * Turns a stored key code and modifier mask into the hotkey text shown to the user, such as
 * "Shift+Super+R", and checks that the display string and the phrase agree. The table test gives
 * each case a store of its own, while the last test works on the process-wide store and has to
 * tidy up after itself.
 */
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using PreferenceKeys = AppPreferences::Keys;

// Each flag is a single bit, so they combine with |: 1 << 18, 1 << 19, 1 << 17 and 1 << 20 in this
// order.
constexpr qint64 control = 262144;
constexpr qint64 option = 524288;
constexpr qint64 shift = 131072;
constexpr qint64 command = 1048576;

struct HotkeyCase {
    std::string name;
    std::optional<qint64> keyCode; // none: not stored
    std::optional<qint64> modifiers;
    QString display;
};

TEST(AppPreferencesHotkeyDisplayTest, ShowsTheStoredKeyAndModifiersInLinuxWords) {
    // The words come out as Ctrl, Alt, Shift, Super whatever the order of the flags. When the key
    // is itself a modifier, the flags are ignored: 54 with Command and Shift is just "Right
    // Super". Key code 0 reads as Space even when modifiers are stored with it.
    const std::vector<HotkeyCase> cases{
        {"nothing stored", std::nullopt, std::nullopt, "Alt+Space"},
        {"zeros read as the default", 0, 0, "Alt+Space"},
        {"Command-Shift-R", 15, command | shift, "Shift+Super+R"},
        {"Control-Option-Return", 36, option | control, "Ctrl+Alt+Return"},
        {"every modifier in order", 53, command | shift | option | control,
         "Ctrl+Alt+Shift+Super+Escape"},
        {"unknown bits add nothing", 49, control | 8388608 | 1, "Ctrl+Space"},
        {"only unknown bits", 48, 65536, "Tab"},
        {"a digit", 18, command, "Super+1"},
        {"a key without a name", 10, command, "Super+Key10"},
        {"backspace and an arrow", 51, shift, "Shift+Backspace"},
        {"arrow", 126, option, "Alt+Up Arrow"},
        {"function key", 96, control, "Ctrl+F5"},
        {"key code 0 (A) reads as Space", 0, command, "Super+Space"},
        {"right Command alone", 54, command | shift, "Right Super"},
        {"Option alone ignores the flags", 58, control, "Alt"},
        {"Fn alone", 63, std::nullopt, "Fn"},
        {"right Control alone", 62, 0, "Right Ctrl"},
        {"right Option alone", 61, option, "Right Alt"},
        {"negative modifiers read as none stored", 17, -1, "Alt+T"},
    };
    for (const HotkeyCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new folder per case keeps an unset key really unset, which is not the same as a stored
        // 0.
        const QTemporaryDir folder;
        UserDefaultsStore store(folder.filePath(QStringLiteral("prefs.json")));
        if (testCase.keyCode) {
            store.setInteger(PreferenceKeys::hotkeyKeyCode, *testCase.keyCode);
        }
        if (testCase.modifiers) {
            store.setInteger(PreferenceKeys::hotkeyModifiers, *testCase.modifiers);
        }
        EXPECT_EQ(AppPreferences::hotkeyDisplayString(store), testCase.display);
        // Sentences that spell the hotkey out show the same chord.
        EXPECT_EQ(AppPreferences::hotkeyDisplayPhrase(store), testCase.display);
    }
}

TEST(AppPreferencesHotkeyDisplayTest, TheApplicationsOwnStoreIsReadWhenHandedIn) {
    UserDefaultsStore& standard = *UserDefaultsStore::standard();
    standard.setInteger(PreferenceKeys::hotkeyKeyCode, 8);
    standard.setInteger(PreferenceKeys::hotkeyModifiers, command | option);
    // EXPECT rather than ASSERT, so a mismatch still reaches the removals below and later tests in
    // this process do not inherit the hotkey.
    EXPECT_EQ(AppPreferences::hotkeyDisplayString(standard), QStringLiteral("Alt+Super+C"));
    EXPECT_EQ(AppPreferences::hotkeyDisplayPhrase(standard), QStringLiteral("Alt+Super+C"));
    standard.removeObject(PreferenceKeys::hotkeyKeyCode);
    standard.removeObject(PreferenceKeys::hotkeyModifiers);
}

} // namespace
} // namespace velmora
