// GNOME's custom shortcuts as GNOME's own `gsettings` writes them, read back
// through GSettings' keyfile backend from a private folder.
#include "Support/GnomeCustomShortcutSettings.h"
#include "VelmoraCore/Platform/Desktop/GnomeCustomShortcuts.h"
#include "VelmoraCore/Preferences/ShortcutChordLabel.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using dantrel::test::GnomeCustomShortcutSettings;
using Shortcut = GnomeCustomShortcutSettings::Shortcut;

// Turns a chord into the label the settings would show, so the tables can state plain text such as
// "Super+D" in place of key codes and modifier bits. No chord stays nullopt, distinct from an
// empty label.
std::optional<QString> labelOf(const std::optional<GlobalHotkeyChord>& chord) {
    if (!chord) {
        return std::nullopt;
    }
    return ShortcutChordLabel::text(chord->keyCode, static_cast<qint64>(chord->modifiers));
}

// A shortcut of another program, used both ahead of the program's own and alone, to show that the
// command decides and not the position in the list.
const Shortcut terminal{QStringLiteral("Terminal"), QStringLiteral("gnome-terminal"),
                        QStringLiteral("<Primary><Alt>t")};

TEST(GnomeCustomShortcutsTest, FindTheKeyTheDesktopBindsToTheHotkeyCommand) {
    // Checked before anything is written, because the settings are produced by the real gsettings
    // tool and its schemas.
    if (!GnomeCustomShortcutSettings::installed()) {
        GTEST_SKIP() << "GNOME's schemas or gsettings are missing: run scripts/setup.sh";
    }
    const struct {
        const char* name;
        QList<Shortcut> shortcuts;
        // Extra entries for the list of shortcut paths that have no shortcut behind them: one is
        // not a path at all, the other is well formed but leads nowhere.
        QStringList otherPaths;
        // The label expected for the binding, or nullopt when the program has no usable key.
        // GNOME's "<Control><Shift>F9" must come out as "Ctrl+Shift+F9".
        std::optional<QString> chord;
    } cases[] = {
        {"the program's shortcut",
         {{QStringLiteral("Dantrel"), QStringLiteral("dantrel --hotkey tap"),
           QStringLiteral("<Super>d")}},
         {},
         QStringLiteral("Super+D")},
        {"after another shortcut, by its full path, with a function key",
         {terminal,
          {QStringLiteral("Dictate"), QStringLiteral("/usr/local/bin/dantrel --hotkey=tap"),
           QStringLiteral("<Control><Shift>F9")}},
         {},
         QStringLiteral("Ctrl+Shift+F9")},
        {"a path in the list that names no shortcut is passed over",
         {{QStringLiteral("Dantrel"), QStringLiteral("dantrel --hotkey tap"),
           QStringLiteral("<Alt>space")}},
         {QStringLiteral("not-a-path"),
          GnomeCustomShortcutSettings::pathPrefix + QStringLiteral("missing/")},
         QStringLiteral("Alt+Space")},
        {"only other programs' shortcuts", {terminal}, {}, std::nullopt},
        {"the program's shortcut with its key cleared",
         {{QStringLiteral("Dantrel"), QStringLiteral("dantrel --hotkey tap"), QString()}},
         {},
         std::nullopt},
        {"a modifier the program's chords cannot name",
         {{QStringLiteral("Dantrel"), QStringLiteral("dantrel --hotkey tap"),
           QStringLiteral("<Hyper>d")}},
         {},
         std::nullopt},
        {"no custom shortcuts at all", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New settings for each case, so shortcuts written for one row cannot be found by the
        // next.
        GnomeCustomShortcutSettings settings;
        ASSERT_TRUE(settings.write(c.shortcuts, c.otherPaths)) << settings.failure().toStdString();
        EXPECT_EQ(
            labelOf(GnomeCustomShortcuts::fromKeyFile(settings.keyFile()).hotkeyCommandChord()),
            c.chord);
    }
}

TEST(GnomeCustomShortcutsTest, ReadTheBindingAfreshAfterTheUserChangedIt) {
    if (!GnomeCustomShortcutSettings::installed()) {
        GTEST_SKIP() << "GNOME's schemas or gsettings are missing: run scripts/setup.sh";
    }
    GnomeCustomShortcutSettings settings;
    // Made before any shortcut is written and used for both reads below, so a reader that kept its
    // first answer would fail the second check.
    const GnomeCustomShortcuts shortcuts = GnomeCustomShortcuts::fromKeyFile(settings.keyFile());
    ASSERT_TRUE(settings.write({{QStringLiteral("Dantrel"), QStringLiteral("dantrel --hotkey tap"),
                                 QStringLiteral("<Super>d")}}));
    EXPECT_EQ(labelOf(shortcuts.hotkeyCommandChord()), QStringLiteral("Super+D"));
    ASSERT_TRUE(settings.write({{QStringLiteral("Dantrel"), QStringLiteral("dantrel --hotkey tap"),
                                 QStringLiteral("<Primary>period")}}));
    // The key name "period" becomes the character it types, and "<Primary>" reads as Ctrl.
    EXPECT_EQ(labelOf(shortcuts.hotkeyCommandChord()), QStringLiteral("Ctrl+."));
}

TEST(GnomeCustomShortcutsTest, TellTheProgramsHotkeyCommandFromOtherCommands) {
    // The program has to be named before the option. A path, a flatpak application id or a quoted
    // shell command may carry the name, and the value may follow a space or an equals sign. With
    // "--hotkey tap dantrel" both parts are present, but in the wrong order, so it does not count.
    const struct {
        const char* command;
        bool runsHotkey;
    } cases[] = {
        {"dantrel --hotkey tap", true},
        {"/opt/Dantrel/dantrel --hotkey=press", true},
        {"flatpak run com.dantrel.Dantrel --hotkey tap", true},
        {"sh -c 'dantrel --hotkey tap'", true},
        {"dantrel", false},
        {"gnome-terminal -- htop --hotkey tap", false},
        {"--hotkey tap dantrel", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(GnomeCustomShortcuts::runsHotkeyCommand(QString::fromUtf8(c.command)),
                  c.runsHotkey);
    }
}

} // namespace
} // namespace velmora
