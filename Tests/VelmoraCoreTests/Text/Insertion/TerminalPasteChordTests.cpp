/*
 * Checks which key chord is chosen to paste into an application, given what is known of its
 * identifier and name. The first test runs known names through the lookup, the second walks the
 * lookup's own table for consistency, and the third covers targets that are unnamed, unlisted or
 * named twice. Together they fix the order of decision: a listed identifier, then a listed name,
 * then Control+V for a named stranger and Shift+Insert when nothing is named.
 */
#include "VelmoraCore/Text/Insertion/TerminalPasteChord.h"

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {
namespace terminalPasteChordTests {

using Target = TextInsertionTargetSnapshot;
constexpr SyntheticKeystroke controlV = SyntheticKeystroke::controlV;
constexpr SyntheticKeystroke controlShiftV = SyntheticKeystroke::controlShiftV;
constexpr SyntheticKeystroke shiftInsert = SyntheticKeystroke::shiftInsert;

// Leaves the name empty, so the chord can only come from the identifier; the process id alone has
// no influence.
SyntheticKeystroke byIdentifier(const QString& identifier) {
    return TerminalPasteChord::pasteKeystroke(Target{42, identifier, std::nullopt});
}

// Each terminal by the names its desktops give it: the identifier of an X11
// window (its desktop-entry id or its window class), a Wayland application
// id, and the name shown when nothing else names it.
TEST(TerminalPasteChordTests, EachTerminalPastesWithItsChord) {
    struct Row {
        const char* terminal;
        QStringList names;
        SyntheticKeystroke expected;
    };
    // The last rows are the counterpart: ordinary applications, and names such as "kitty-notes"
    // that would wrongly match if the lookup searched for a part of the name instead of the whole.
    const Row rows[] = {
        {"GNOME Terminal",
         {"org.gnome.Terminal", "gnome-terminal", "Gnome-terminal-server"},
         controlShiftV},
        {"GNOME Console", {"org.gnome.Console", "kgx", "Kgx"}, controlShiftV},
        {"Konsole", {"org.kde.konsole", "konsole", "Konsole"}, controlShiftV},
        {"Xfce Terminal", {"xfce4-terminal", "Xfce4-terminal", "org.xfce.Terminal"}, controlShiftV},
        {"MATE Terminal", {"mate-terminal", "Mate-terminal"}, controlShiftV},
        {"LXTerminal", {"lxterminal", "Lxterminal"}, controlShiftV},
        {"Tilix", {"com.gexperts.Tilix", "Tilix"}, controlShiftV},
        {"Terminator", {"terminator", "Terminator"}, controlShiftV},
        {"Alacritty", {"Alacritty", "alacritty"}, controlShiftV},
        {"kitty", {"kitty"}, controlShiftV},
        {"foot", {"foot", "footclient"}, controlShiftV},
        {"WezTerm", {"org.wezfurlong.wezterm", "wezterm"}, controlShiftV},
        {"Ghostty", {"com.mitchellh.ghostty", "ghostty"}, controlShiftV},
        {"Ptyxis", {"org.gnome.Ptyxis"}, controlShiftV},
        {"xterm", {"xterm", "XTerm", "debian-xterm"}, shiftInsert},
        {"uxterm", {"UXTerm", "uxterm"}, shiftInsert},
        {"urxvt", {"URxvt", "urxvt", "rxvt-unicode"}, shiftInsert},
        {"a text editor", {"org.gnome.TextEditor", "gedit"}, controlV},
        {"a browser", {"firefox-esr", "Navigator", "org.mozilla.firefox"}, controlV},
        {"a word processor", {"libreoffice-writer"}, controlV},
        {"a name that only contains a terminal's", {"kitty-notes", "my-xterm"}, controlV},
    };
    for (const Row& row : rows) {
        for (const QString& name : row.names) {
            SCOPED_TRACE(std::string(row.terminal) + " as " + name.toStdString());
            EXPECT_EQ(byIdentifier(name), row.expected);
            // The lookup must ignore case and outer blanks, so "kitty" is also tried as "  KITTY "
            // and has to give the same chord.
            EXPECT_EQ(byIdentifier(QStringLiteral("  ") + name.toUpper() + QStringLiteral(" ")),
                      row.expected);
            // The same name is given as the display name only, which must lead to the same chord
            // as the identifier.
            EXPECT_EQ(TerminalPasteChord::pasteKeystroke(Target{std::nullopt, std::nullopt, name}),
                      row.expected);
        }
    }
}

TEST(TerminalPasteChordTests, EveryNameOfTheTableIsFoundOnce) {
    std::set<QString> seen;
    for (const TerminalPasteChord& row : TerminalPasteChord::table()) {
        EXPECT_FALSE(row.names.isEmpty()) << row.terminal.data();
        // Control+V is what an unlisted application gets anyway, so a row with it would have no
        // effect; Return, checked next, does not paste at all.
        EXPECT_NE(row.keystroke, controlV) << row.terminal.data();
        EXPECT_NE(row.keystroke, SyntheticKeystroke::returnKey) << row.terminal.data();
        for (const QLatin1StringView name : row.names) {
            // Names are folded to lower case first because the lookup ignores case: "Kgx" and
            // "kgx" in the table would be the same entry twice. The insertion reports false for a
            // name already seen, in this row or an earlier one.
            EXPECT_TRUE(seen.insert(QString(name).toLower()).second) << name.data();
            // Looks each name up again, so a row that is shadowed by another with a different
            // chord is noticed.
            EXPECT_EQ(byIdentifier(QString(name)), row.keystroke) << name.data();
        }
    }
}

// Where the desktop did not say which application has the focus, the chord
// that pastes in terminals and text fields alike; a named application the
// table does not list keeps Control+V.
TEST(TerminalPasteChordTests, AnApplicationNothingNamesPastesWithShiftInsert) {
    EXPECT_EQ(TerminalPasteChord::pasteKeystroke(Target{}), shiftInsert);
    // A process alone, or blank names, tell nothing either.
    EXPECT_EQ(TerminalPasteChord::pasteKeystroke(Target{7, QStringLiteral(" "), QString()}),
              shiftInsert);
    EXPECT_EQ(TerminalPasteChord::pasteKeystroke(Target{7, std::nullopt, std::nullopt}),
              shiftInsert);
    EXPECT_EQ(TerminalPasteChord::pasteKeystroke(
                  Target{std::nullopt, std::nullopt, QStringLiteral("org.example.Unlisted")}),
              controlV);
    // The identifier decides before the name.
    EXPECT_EQ(TerminalPasteChord::pasteKeystroke(
                  Target{7, QStringLiteral("org.gnome.Terminal"), QStringLiteral("XTerm")}),
              controlShiftV);
    // An identifier the table does not list does not end the search: the name "XTerm" is still
    // tried, and gives Shift+Insert rather than the default Control+V.
    EXPECT_EQ(TerminalPasteChord::pasteKeystroke(
                  Target{7, QStringLiteral("org.example.Unlisted"), QStringLiteral("XTerm")}),
              shiftInsert);
}

} // namespace terminalPasteChordTests
} // namespace
} // namespace velmora
