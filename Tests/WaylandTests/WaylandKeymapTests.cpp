/*
 * Checks the virtual keyboard's keymap by itself, with no compositor running. The built-in keymap
 * is asked for the key events of each keystroke, its text is compiled again both by the class and
 * by xkbcommon directly, and a broken text shows what a failed compile leaves behind. The expected
 * events are built by two small helpers that pair a key code with the modifier state belonging to
 * it.
 */
#include "VelmoraCore/Platform/Wayland/WaylandKeymap.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace dantrel::test {
namespace WaylandKeymapTests {

using velmora::SyntheticKeystroke;
using velmora::WaylandKeyEvent;
using velmora::WaylandKeymap;
using velmora::WaylandModifierState;

// Evdev codes (linux/input-event-codes.h) and the xkb masks of the real
// modifiers.
constexpr quint32 leftControl = 29;
constexpr quint32 leftShift = 42;
constexpr quint32 keyV = 47;
constexpr quint32 insert = 110;
constexpr quint32 enter = 28;
constexpr quint32 shiftMask = 1U << 0;
// Shift is bit 0 and Control bit 2, so the masks are 1 and 4, and both held together give 5. Bit 1
// between them is Lock.
constexpr quint32 controlMask = 1U << 2;

// The state passed in is the one after the event: pressing Control already carries its mask, and
// releasing it carries 0. The other three parts of the state stay zero, as no chord latches or
// locks anything.
WaylandKeyEvent press(quint32 key, quint32 depressed) {
    return {key, true, WaylandModifierState{depressed, 0, 0, 0}};
}

WaylandKeyEvent release(quint32 key, quint32 depressed) {
    return {key, false, WaylandModifierState{depressed, 0, 0, 0}};
}

} // namespace WaylandKeymapTests

using namespace WaylandKeymapTests;

TEST(WaylandKeymapTests, EachKeystrokePressesItsChordInOrderAndReleasesItBackwards) {
    const WaylandKeymap keymap = WaylandKeymap::pasteKeys();
    // For Ctrl+Shift+V the masks run 4, 5, 5, 5, 4, 0: Control down, Shift down, V down, V up,
    // Shift up, Control up. Every chord ends at 0, so no modifier stays held in the window.
    const struct {
        SyntheticKeystroke keystroke;
        QList<WaylandKeyEvent> events;
    } cases[] = {
        {SyntheticKeystroke::controlV,
         {press(leftControl, controlMask), press(keyV, controlMask), release(keyV, controlMask),
          release(leftControl, 0)}},
        {SyntheticKeystroke::controlShiftV,
         {press(leftControl, controlMask), press(leftShift, controlMask | shiftMask),
          press(keyV, controlMask | shiftMask), release(keyV, controlMask | shiftMask),
          release(leftShift, controlMask), release(leftControl, 0)}},
        {SyntheticKeystroke::shiftInsert,
         {press(leftShift, shiftMask), press(insert, shiftMask), release(insert, shiftMask),
          release(leftShift, 0)}},
        {SyntheticKeystroke::returnKey, {press(enter, 0), release(enter, 0)}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.keystroke));
        EXPECT_EQ(keymap.eventsFor(testCase.keystroke), testCase.events);
    }
}

TEST(WaylandKeymapTests, TheKeymapTextEndsWhereTheProtocolWantsIt) {
    const WaylandKeymap keymap = WaylandKeymap::pasteKeys();

    EXPECT_TRUE(keymap.text.startsWith("xkb_keymap {"));
    // The byte array holds the text alone, with no terminating null counted in its size.
    EXPECT_FALSE(keymap.text.contains('\0'));
    // Compiling the text again must give an equal keymap, so the text by itself carries everything
    // the keystrokes are derived from.
    EXPECT_EQ(WaylandKeymap::compile(keymap.text), keymap);
}

// GTK 3 on Wayland finds the key of a binding's keysym only below the
// keymap's highest key code, so a chord key there pastes nothing in a GTK
// text field (Shift+Insert with Insert the highest key).
TEST(WaylandKeymapTests, EveryChordKeyLiesBelowTheHighestKeyCode) {
    const WaylandKeymap keymap = WaylandKeymap::pasteKeys();
    // Without the default include paths the keymap has to stand alone and cannot lean on the XKB
    // files installed on the machine. The context is declared before the keymap, so it is released
    // after it.
    const std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES), &xkb_context_unref);
    const std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> compiled(
        xkb_keymap_new_from_buffer(context.get(), keymap.text.constData(),
                                   static_cast<size_t>(keymap.text.size()),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
    ASSERT_TRUE(compiled);
    // An xkb key code is the evdev code plus 8.
    const xkb_keycode_t highest = xkb_keymap_max_keycode(compiled.get());
    // Guards the loop below, which would pass without checking anything if the map were empty.
    ASSERT_EQ(keymap.keystrokes.size(), 4U);
    for (const auto& [keystroke, events] : keymap.keystrokes) {
        SCOPED_TRACE(static_cast<int>(keystroke));
        for (const WaylandKeyEvent& event : events) {
            // Insert is the highest chord key: 110 + 8 = 118, so the keymap has to reach at least
            // 119.
            EXPECT_LT(event.key + 8, highest);
        }
    }
}

TEST(WaylandKeymapTests, AKeymapThatDoesNotCompileHasNoKeystrokes) {
    const WaylandKeymap keymap = WaylandKeymap::compile("xkb_keymap { this is no keymap");

    // A failed compile is not reported by an error but by an empty map, and looking up a keystroke
    // then gives an empty list. The text is kept as it was passed in.
    EXPECT_TRUE(keymap.keystrokes.empty());
    EXPECT_TRUE(keymap.eventsFor(SyntheticKeystroke::controlV).isEmpty());
    EXPECT_EQ(keymap.text, QByteArray("xkb_keymap { this is no keymap"));
}

} // namespace dantrel::test
