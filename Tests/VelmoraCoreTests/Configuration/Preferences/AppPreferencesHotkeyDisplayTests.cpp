/*
 * Checks how the stored recording hotkey is shown, as a string of symbols and as a phrase in
 * words. Both read a key code and a modifier mask from a preferences store and use Option and
 * Space where a value is missing. A key that is itself a modifier is shown alone, whatever mask is
 * stored with it.
 */
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Keys = AppPreferences::Keys;

// Each value is a single bit, 18, 19, 17 and 20 in this order, so masks can be combined with | and
// tested bit by bit.
constexpr qint64 control = 262144;
constexpr qint64 option = 524288;
constexpr qint64 shift = 131072;
constexpr qint64 command = 1048576;

struct HotkeyCase {
    std::string name;
    std::optional<qint64> keyCode; // none: not stored
    std::optional<qint64> modifiers;
    QString displayString;
    QString displayPhrase;
};

TEST(AppPreferencesHotkeyDisplayTest, ShowsTheStoredKeyAndModifiers) {
    // A stored 0 reads like a missing value, for the key and the mask separately: key 0 with
    // Command gives ⌘Space. A mask of 65536 is not 0, so no default applies, and as it holds none
    // of the four bits Tab is shown without modifiers. Modifiers appear as Control, Option, Shift,
    // Command, however the mask was put together.
    const std::vector<HotkeyCase> cases{
        {"nothing stored", std::nullopt, std::nullopt, "⌥Space", "Alt-Space"},
        {"zeros read as the default", 0, 0, "⌥Space", "Alt-Space"},
        {"Command-Shift-R", 15, command | shift, "⇧⌘R", "Shift-Super-R"},
        {"Control-Option-Return", 36, option | control, "⌃⌥↩", "Control-Alt-Return"},
        {"every modifier in order", 53, command | shift | option | control, "⌃⌥⇧⌘Esc",
         "Control-Alt-Shift-Super-Escape"},
        {"unknown bits add nothing", 49, control | 8388608 | 1, "⌃Space", "Control-Space"},
        {"only unknown bits", 48, 65536, "Tab", "Tab"},
        {"a key without a name", 18, command, "⌘Key18", "Super-Key18"},
        {"delete and an arrow", 51, shift, "⇧⌫", "Shift-Delete"},
        {"arrow", 126, option, "⌥↑", "Alt-Up Arrow"},
        {"key code 0 (A) reads as Space", 0, command, "⌘Space", "Super-Space"},
        {"right Command alone", 54, command | shift, "Right ⌘", "Right Super"},
        {"Option alone ignores the flags", 58, control, "⌥", "Alt"},
        {"Fn alone", 63, std::nullopt, "fn", "Fn"},
        {"right Control alone", 62, 0, "Right ⌃", "Right Control"},
        {"negative modifiers read as none stored", 17, -1, "⌥T", "Alt-T"},
    };
    for (const HotkeyCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new folder for each case means that a value the case does not set is truly absent.
        const QTemporaryDir folder;
        UserDefaultsStore store(folder.filePath(QStringLiteral("prefs.json")));
        if (testCase.keyCode) {
            store.setInteger(Keys::hotkeyKeyCode, *testCase.keyCode);
        }
        if (testCase.modifiers) {
            store.setInteger(Keys::hotkeyModifiers, *testCase.modifiers);
        }
        EXPECT_EQ(AppPreferences::hotkeyDisplayString(store), testCase.displayString);
        EXPECT_EQ(AppPreferences::hotkeyDisplayPhrase(store), testCase.displayPhrase);
    }
}

TEST(AppPreferencesHotkeyDisplayTest, TheApplicationsStoreIsReadByDefault) {
    UserDefaultsStore& standard = *UserDefaultsStore::standard();
    standard.setInteger(Keys::hotkeyKeyCode, 8);
    standard.setInteger(Keys::hotkeyModifiers, command | option);
    EXPECT_EQ(AppPreferences::hotkeyDisplayString(), QStringLiteral("⌥⌘C"));
    EXPECT_EQ(AppPreferences::hotkeyDisplayPhrase(), QStringLiteral("Alt-Super-C"));
    // The standard store is shared by the whole process, so the values are removed again to keep
    // them from other tests. The checks above use EXPECT, which lets a failure still reach this
    // point.
    standard.removeObject(Keys::hotkeyKeyCode);
    standard.removeObject(Keys::hotkeyModifiers);
}

} // namespace
} // namespace velmora
