/*
 * Checks the tables that translate stored key codes and modifier masks to their X11 counterparts
 * and back. Xlib serves as the reference for keysym names, so the tables are compared with the
 * library and not only with themselves. Codes or mask bits without a counterpart are expected to
 * give no value or be left out.
 */
#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// X11 after the test framework: its macros (None, Bool) clash with names there.
// clang-format off
#include <X11/X.h>
#include <X11/Xlib.h>
// clang-format on

namespace velmora {
namespace {

struct KeysymCase {
    qint64 keyCode;
    const char* keysymName;
};

TEST(KeyCodesTest, StoredKeyCodesMapToX11KeysymsAndBack) {
    const std::vector<KeysymCase> cases{
        {0, "a"},       {1, "s"},          {15, "r"},         {8, "c"},        {18, "1"},
        {29, "0"},      {36, "Return"},    {48, "Tab"},       {49, "space"},   {51, "BackSpace"},
        {53, "Escape"}, {117, "Delete"},   {123, "Left"},     {124, "Right"},  {125, "Down"},
        {126, "Up"},    {122, "F1"},       {111, "F12"},      {54, "Super_R"}, {55, "Super_L"},
        {58, "Alt_L"},  {61, "Alt_R"},     {59, "Control_L"}, {56, "Shift_L"}, {76, "KP_Enter"},
        {50, "grave"},  {42, "backslash"},
    };
    for (const KeysymCase& testCase : cases) {
        SCOPED_TRACE(testCase.keysymName);
        const std::optional<quint32> keysym = KeyCodes::x11Keysym(testCase.keyCode);
        // Ends the test on a missing entry, because the next lines read the optional's value.
        ASSERT_TRUE(keysym);
        EXPECT_STREQ(XKeysymToString(*keysym), testCase.keysymName);
        EXPECT_EQ(KeyCodes::keyCode(*keysym), testCase.keyCode);
    }
    // Every stored code comes back from its keysym: no keysym is listed twice.
    for (qint64 code = 0; code < 128; ++code) {
        if (const std::optional<quint32> keysym = KeyCodes::x11Keysym(code)) {
            EXPECT_EQ(KeyCodes::keyCode(*keysym), code) << code;
        }
    }
    // The table gives the lower-case r for key 15, but the keysym of the capital R has to lead
    // back to the same key.
    EXPECT_EQ(KeyCodes::keyCode(XStringToKeysym("R")), 15);
    EXPECT_FALSE(KeyCodes::x11Keysym(63)); // Fn
    EXPECT_FALSE(KeyCodes::keyCode(XStringToKeysym("Hangul")));
}

TEST(KeyCodesTest, EveryKeysymNameIsTheOneLibX11Gives) {
    // Counts the codes that were really compared; without it, tables with no entries would pass
    // the loop.
    int named = 0;
    for (qint64 code = 0; code < 128; ++code) {
        SCOPED_TRACE(code);
        const std::optional<quint32> keysym = KeyCodes::x11Keysym(code);
        const std::optional<QString> name = KeyCodes::keysymName(code);
        // A keysym and its name must be present or absent together, so a code added to one table
        // only fails here.
        ASSERT_EQ(name.has_value(), keysym.has_value());
        if (keysym) {
            EXPECT_EQ(name->toStdString(), std::string(XKeysymToString(*keysym)));
            EXPECT_EQ(XStringToKeysym(name->toLatin1().constData()), KeySym(*keysym));
            ++named;
        }
    }
    EXPECT_GT(named, 100);
}

TEST(KeyCodesTest, ModifierMasksMapToX11MasksAndBack) {
    EXPECT_EQ(KeyCodes::x11ModifierMask(KeyCodes::optionFlag), unsigned(Mod1Mask));
    // 1572864 is 524288 + 1048576, the Option and Command bits, which become Mod1 and Mod4.
    EXPECT_EQ(KeyCodes::x11ModifierMask(1572864), unsigned(Mod1Mask | Mod4Mask));
    // The bit 65536 has no X11 counterpart here and is dropped.
    EXPECT_EQ(KeyCodes::x11ModifierMask(KeyCodes::controlFlag | KeyCodes::shiftFlag | 65536),
              unsigned(ControlMask | ShiftMask));
    // Lock and Mod2 are lock states that X11 can report along with held keys; they must not change
    // the stored mask.
    EXPECT_EQ(KeyCodes::storedModifierMask(ControlMask | Mod1Mask | ShiftMask | Mod4Mask |
                                           LockMask | Mod2Mask),
              KeyCodes::controlFlag | KeyCodes::optionFlag | KeyCodes::shiftFlag |
                  KeyCodes::commandFlag);
    EXPECT_EQ(KeyCodes::storedModifierMask(0), 0);
}

} // namespace
} // namespace velmora
