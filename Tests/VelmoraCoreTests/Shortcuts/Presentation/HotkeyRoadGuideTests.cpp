/*
 * Checks the texts and flags that explain a hotkey to the user on each way it can reach the
 * program: an X11 key grab, the desktop portal or a compositor key binding. One group builds a
 * HotkeyRoadGuide from a road and its capabilities and checks what it offers, what it refuses and
 * which binding lines it prints. The other checks HotkeyStartKeys, which decides what key may be
 * named as the one that starts a recording. Both are tables run under SCOPED_TRACE, so a failure
 * names its row.
 */
#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadGuide.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyStartKeys.h"

#include <gtest/gtest.h>

namespace velmora {
namespace hotkeyRoadGuideTests {
namespace {

// Of the three values the second is the one that differs. It is false for the portal, which is
// also the road that refuses a modifier on its own.
constexpr HotkeySourceCapabilities x11Grab{true, true, true};
constexpr HotkeySourceCapabilities portal{true, false, true};
constexpr HotkeySourceCapabilities compositor{true, true, true};

TEST(HotkeyRoadGuideTest, EachRoadSaysWhatItAllowsAndWhatItCannotHonour) {
    const struct {
        const char* name;
        HotkeyRoad road;
        HotkeySourceCapabilities capabilities;
        // Set when the compositor reports a tap without separate press and release. The
        // capabilities stay the same in both compositor rows, so this flag alone takes
        // hold-to-talk away.
        bool onlyTaps;
        QString title;
        bool desktopOwnsBinding;
        // An empty text means a modifier alone is offered. There is no separate expected flag,
        // because the loop derives it from this text.
        QString modifierAloneRefusal;
        // Read the same way: empty means hold-to-talk is offered.
        QString holdToTalkReason;
        QString cancelNote;
        bool hasBindings;
    } cases[] = {
        {"X11", HotkeyRoad::x11KeyGrab, x11Grab, false, "X11 key grab", false, {}, {}, {}, false},
        {"portal",
         HotkeyRoad::desktopShortcutPortal,
         portal,
         false,
         "Desktop shortcut (portal)",
         true,
         AppStoreHotkeyTranslation::modifierAloneRefusal,
         {},
         HotkeyRoadGuide::portalCancelNote,
         false},
        {"compositor with press and release",
         HotkeyRoad::compositorKeyBinding,
         compositor,
         false,
         "Compositor key binding",
         false,
         {},
         {},
         {},
         true},
        {"compositor where only a tap arrives",
         HotkeyRoad::compositorKeyBinding,
         compositor,
         true,
         "Compositor key binding",
         false,
         {},
         HotkeyRoadGuide::holdToTalkRefusal,
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Key code 2 with the control flag is an ordinary chord, so the refusal of a lone modifier
        // describes the road and not the hotkey passed in.
        const HotkeyRoadGuide guide =
            HotkeyRoadGuide::make(c.road, c.capabilities, 2, KeyCodes::controlFlag, c.onlyTaps);
        EXPECT_EQ(guide.title, c.title);
        // Just its presence is checked, so this text can be reworded without touching the table.
        EXPECT_FALSE(guide.allows.isEmpty());
        EXPECT_EQ(guide.desktopOwnsBinding, c.desktopOwnsBinding);
        // Flag and reason have to agree. A feature refused without a reason, or offered with one,
        // fails here or on the next line.
        EXPECT_EQ(guide.offersModifierAlone, c.modifierAloneRefusal.isEmpty());
        EXPECT_EQ(guide.modifierAloneRefusal, c.modifierAloneRefusal);
        EXPECT_EQ(guide.offersHoldToTalk, c.holdToTalkReason.isEmpty());
        EXPECT_EQ(guide.holdToTalkReason, c.holdToTalkReason);
        EXPECT_EQ(guide.cancelNote, c.cancelNote);
        // Binding lines belong to the compositor road, where the user has to add them to the
        // desktop's settings. They are given even if just taps arrive.
        EXPECT_EQ(guide.bindings.empty(), !c.hasBindings);
    }
}

// Lines are compared character by character, since they are meant for configuration files with a
// fixed syntax. sway and Hyprland get a press and a release line, which hold-to-talk needs, while
// the GNOME and KDE shortcuts run a single command and so send a tap. In sway, --no-repeat keeps a
// held key from sending press again and again.
TEST(HotkeyRoadGuideTest, TheCompositorLinesNameTheStoredHotkey) {
    using Lines = std::vector<HotkeyRoadGuide::BindingLines>;
    const struct {
        const char* name;
        // The stored key code, turned into a key name: 2 gives d, 101 gives F9 and 61 gives Alt_R.
        qint64 keyCode;
        // The modifier names differ by target: optionFlag is Mod1 for sway and ALT for Hyprland,
        // commandFlag is Mod4 and SUPER. For key 61 the option bit is the key's own, so it is left
        // out. Asking for Mod1+Alt_R would need Alt held before Alt is pressed. Hyprland's
        // modifier field is then empty, but its comma stays.
        qint64 modifiers;
        Lines lines;
    } cases[] = {
        {"Ctrl+Alt+D",
         2,
         KeyCodes::controlFlag | KeyCodes::optionFlag,
         {{"sway",
           {"bindsym --no-repeat Ctrl+Mod1+d exec dantrel --hotkey press",
            "bindsym --release Ctrl+Mod1+d exec dantrel --hotkey release"}},
          {"Hyprland",
           {"bind = CTRL ALT, d, exec, dantrel --hotkey press",
            "bindr = CTRL ALT, d, exec, dantrel --hotkey release"}},
          {"GNOME (custom shortcut)", {"dantrel --hotkey tap"}},
          {"KDE Plasma (custom shortcut)", {"dantrel --hotkey tap"}}}},
        {"Super+F9",
         101,
         KeyCodes::commandFlag,
         {{"sway",
           {"bindsym --no-repeat Mod4+F9 exec dantrel --hotkey press",
            "bindsym --release Mod4+F9 exec dantrel --hotkey release"}},
          {"Hyprland",
           {"bind = SUPER, F9, exec, dantrel --hotkey press",
            "bindr = SUPER, F9, exec, dantrel --hotkey release"}},
          {"GNOME (custom shortcut)", {"dantrel --hotkey tap"}},
          {"KDE Plasma (custom shortcut)", {"dantrel --hotkey tap"}}}},
        {"Right Alt alone: the key, without its own modifier bit",
         61,
         KeyCodes::optionFlag,
         {{"sway",
           {"bindsym --no-repeat Alt_R exec dantrel --hotkey press",
            "bindsym --release Alt_R exec dantrel --hotkey release"}},
          {"Hyprland",
           {"bind = , Alt_R, exec, dantrel --hotkey press",
            "bindr = , Alt_R, exec, dantrel --hotkey release"}},
          {"GNOME (custom shortcut)", {"dantrel --hotkey tap"}},
          {"KDE Plasma (custom shortcut)", {"dantrel --hotkey tap"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares vectors, so the order of the desktops and of the lines within them counts too.
        EXPECT_EQ(HotkeyRoadGuide::compositorBindings(c.keyCode, c.modifiers), c.lines);
    }
}

// The stored hotkey is "Alt+Space"; on the compositor road the user may have
// bound any other key, so only what the desktop names is named.
TEST(HotkeyStartKeysTests, NameOnlyTheKeysKnownToStartARecording) {
    const struct {
        const char* name;
        HotkeyRoad road;
        // The key as the desktop words it, given as UTF-8. It is shown unchanged, without being
        // parsed or checked against the stored hotkey.
        const char* desktopTrigger;
        // True once a compositor binding has reached the program. This proves that some key is
        // bound but not which one, so it matters just when the desktop names none.
        bool compositorBindingSeen;
        // nullopt means that no sentence may mention a start key. The value below still has a text
        // then, because a settings row has to show something.
        std::optional<QString> phrase;
        QString value;
    } cases[] = {
        {"X11: the stored hotkey", HotkeyRoad::x11KeyGrab, "", false, "Alt+Space", "Alt+Space"},
        {"portal: the desktop's words", HotkeyRoad::desktopShortcutPortal, "Ctrl+Alt+D", false,
         "Ctrl+Alt+D", "Ctrl+Alt+D"},
        {"portal without words: the hotkey it was asked to bind", HotkeyRoad::desktopShortcutPortal,
         "", false, "Alt+Space", "Alt+Space"},
        {"compositor before anything is bound: none", HotkeyRoad::compositorKeyBinding, "", false,
         std::nullopt, HotkeyStartKeys::notBoundValue},
        {"compositor whose binding ran, no key named: not the stored hotkey",
         HotkeyRoad::compositorKeyBinding, "", true, HotkeyStartKeys::boundShortcutPhrase,
         HotkeyStartKeys::boundShortcutValue},
        {"GNOME's custom shortcut names its key, before it ran", HotkeyRoad::compositorKeyBinding,
         "Super+D", false, "Super+D", "Super+D"},
        {"GNOME's custom shortcut names its key, once it ran", HotkeyRoad::compositorKeyBinding,
         "Ctrl+Shift+F9", true, "Ctrl+Shift+F9", "Ctrl+Shift+F9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HotkeyStartKeys keys =
            HotkeyStartKeys::of(c.road, QStringLiteral("Alt+Space"),
                                QString::fromUtf8(c.desktopTrigger), c.compositorBindingSeen);
        EXPECT_EQ(keys.phrase(), c.phrase);
        EXPECT_EQ(keys.value(), c.value);
    }
}

} // namespace
} // namespace hotkeyRoadGuideTests
} // namespace velmora
