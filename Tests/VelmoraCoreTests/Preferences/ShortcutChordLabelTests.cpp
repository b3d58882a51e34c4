#include "VelmoraCore/Preferences/ShortcutChordLabel.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ShortcutChordLabelTest, ChordsReadAsThisDesktopNamesThem) {
    struct Case {
        qint64 keyCode;
        quint64 modifiers;
        QString text;
    };
    const Case cases[] = {
        {2, 0x40000 | 0x80000, "Ctrl+Alt+D"},
        {49, 0x80000, "Alt+Space"},
        // Modifiers always in the order Control, Alt, Shift, Super.
        {8, 0x100000 | 0x80000, "Alt+Super+C"},
        {47, 0x100000 | 0x20000, "Shift+Super+."},
        {40, 0x1E0000, "Ctrl+Alt+Shift+Super+K"},
        // Caps lock and device-side bits never show.
        {18, 0x100000 | 0x10000 | 0x8, "Super+1"},
        {36, 0x40000, "Ctrl+Return"},
        {123, 0x40000, "Ctrl+Left Arrow"},
        {122, 0x100000, "Super+F1"},
        {51, 0x40000, "Ctrl+Backspace"},
        {10, 0x100000, "Super+Key10"},
        // A modifier key alone, with its side, whatever flags came with it.
        {54, 0x100000, "Right Super"},
        {61, 0x80000, "Right Alt"},
        {62, 0x40000, "Right Ctrl"},
        {59, 0, "Ctrl"},
        {63, 0x800000, "Fn"},
        {-1, 0x100000, "Super+Key-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortcutChordLabel::text(c.keyCode, c.modifiers), c.text) << c.keyCode;
    }
}

} // namespace
} // namespace velmora
