/*
 * Chooses the keystroke that pastes into a given application by looking its identifier and then
 * its name up in a fixed table of terminals. pasteKeystroke() settles applications that nothing
 * names first, then searches table() through rowNames(), and falls back to Control+V when no row
 * matches.
 */
#include "TerminalPasteChord.h"

#include "VelmoraCore/Support/NonBlankText.h"

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

constexpr SyntheticKeystroke controlShiftV = SyntheticKeystroke::controlShiftV;
constexpr SyntheticKeystroke shiftInsert = SyntheticKeystroke::shiftInsert;

// Compares whole names, ignoring case: "XTerm" matches "xterm", but "xterm-256color" does not.
// Each variant a desktop may report therefore needs its own entry in the row.
bool rowNames(const TerminalPasteChord& row, const QString& name) {
    for (const QLatin1StringView known : row.names) {
        if (name.compare(known, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

const QList<TerminalPasteChord>& TerminalPasteChord::table() {
    // Built once, on the first call, and kept for the rest of the run, so the returned reference
    // stays valid. The search stops at the first match; if a name were listed in two rows, the
    // earlier row would win.
    static const QList<TerminalPasteChord> rows{
        {"GNOME Terminal"_L1,
         controlShiftV,
         {"org.gnome.Terminal"_L1, "gnome-terminal"_L1, "gnome-terminal-server"_L1}},
        {"GNOME Console"_L1, controlShiftV, {"org.gnome.Console"_L1, "kgx"_L1}},
        {"Ptyxis"_L1,
         controlShiftV,
         {"org.gnome.Ptyxis"_L1, "app.devsuite.Ptyxis"_L1, "ptyxis"_L1}},
        {"Konsole"_L1, controlShiftV, {"org.kde.konsole"_L1, "konsole"_L1}},
        {"Yakuake"_L1, controlShiftV, {"org.kde.yakuake"_L1, "yakuake"_L1}},
        {"Xfce Terminal"_L1, controlShiftV, {"xfce4-terminal"_L1, "org.xfce.Terminal"_L1}},
        {"MATE Terminal"_L1, controlShiftV, {"mate-terminal"_L1, "org.mate.Terminal"_L1}},
        {"LXTerminal"_L1, controlShiftV, {"lxterminal"_L1}},
        {"QTerminal"_L1, controlShiftV, {"qterminal"_L1, "org.lxqt.qterminal"_L1}},
        {"Tilix"_L1, controlShiftV, {"com.gexperts.Tilix"_L1, "tilix"_L1}},
        {"Terminator"_L1, controlShiftV, {"terminator"_L1}},
        {"Guake"_L1, controlShiftV, {"guake"_L1}},
        {"Tilda"_L1, controlShiftV, {"tilda"_L1}},
        {"Sakura"_L1, controlShiftV, {"sakura"_L1}},
        {"Terminology"_L1, controlShiftV, {"terminology"_L1}},
        {"Alacritty"_L1, controlShiftV, {"alacritty"_L1, "org.alacritty.Alacritty"_L1}},
        {"kitty"_L1, controlShiftV, {"kitty"_L1}},
        {"foot"_L1, controlShiftV, {"foot"_L1, "footclient"_L1, "org.codeberg.dnkl.foot"_L1}},
        {"WezTerm"_L1, controlShiftV, {"org.wezfurlong.wezterm"_L1, "wezterm"_L1}},
        {"Ghostty"_L1, controlShiftV, {"com.mitchellh.ghostty"_L1, "ghostty"_L1}},
        {"Black Box"_L1, controlShiftV, {"com.raggesilver.BlackBox"_L1}},
        {"elementary Terminal"_L1, controlShiftV, {"io.elementary.terminal"_L1}},
        {"Deepin Terminal"_L1, controlShiftV, {"deepin-terminal"_L1}},
        {"Cool Retro Term"_L1, controlShiftV, {"cool-retro-term"_L1}},
        {"st"_L1, controlShiftV, {"st-256color"_L1}},
        {"xterm"_L1, shiftInsert, {"xterm"_L1, "debian-xterm"_L1}},
        {"uxterm"_L1, shiftInsert, {"uxterm"_L1, "debian-uxterm"_L1}},
        {"urxvt"_L1, shiftInsert, {"urxvt"_L1, "urxvtc"_L1, "rxvt-unicode"_L1, "rxvt"_L1}},
    };
    return rows;
}

// Blank strings count as missing, and a process number does not make an application known.
bool TerminalPasteChord::isUnknown(const TextInsertionTargetSnapshot& application) {
    return !nonBlankText(application.bundleIdentifier) &&
           !nonBlankText(application.applicationName);
}

SyntheticKeystroke
TerminalPasteChord::pasteKeystroke(const TextInsertionTargetSnapshot& application) {
    // Has to come before the search: with both names missing the loop would skip everything and
    // end at Control+V instead of the unknown application's chord.
    if (isUnknown(application)) {
        return unknownApplicationKeystroke;
    }
    // The identifier is tried against the whole table before the name, so it wins when they
    // disagree: "org.kde.konsole" with the name "xterm" gives Control+Shift+V. An unlisted
    // identifier still leaves the name a chance.
    for (const std::optional<QString>& name :
         {nonBlankText(application.bundleIdentifier), nonBlankText(application.applicationName)}) {
        if (!name) {
            continue;
        }
        for (const TerminalPasteChord& row : table()) {
            if (rowNames(row, *name)) {
                return row.keystroke;
            }
        }
    }
    return SyntheticKeystroke::controlV;
}

} // namespace velmora
