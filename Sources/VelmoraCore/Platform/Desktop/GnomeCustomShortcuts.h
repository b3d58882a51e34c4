#pragma once

#include "VelmoraCore/Contracts/Hotkeys/DesktopHotkeyBindings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// GNOME's custom shortcuts, read through GSettings: the list of paths in
// org.gnome.settings-daemon.plugins.media-keys' "custom-keybindings", each a
// org.gnome.settings-daemon.plugins.media-keys.custom-keybinding with its
// name, command and binding. Nothing is read where the schemas are not
// installed.
class GnomeCustomShortcuts final : public DesktopHotkeyBindings {
public:
    // The settings the desktop itself uses (dconf on GNOME).
    GnomeCustomShortcuts() = default;
    // The settings kept in one key file, as GSettings' keyfile backend
    // writes it.
    static GnomeCustomShortcuts fromKeyFile(QString path);

    std::optional<GlobalHotkeyChord> hotkeyCommandChord() const override;

    // Whether a shortcut's command runs the program's hotkey command
    // ("dantrel --hotkey tap", "/usr/bin/dantrel --hotkey press").
    static bool runsHotkeyCommand(const QString& command);
    // A GTK accelerator ("<Super>d", "<Primary><Alt>space") as a stored
    // chord; none for an empty or "disabled" binding and for a key or
    // modifier the stored format lacks.
    static std::optional<GlobalHotkeyChord> chordOfAccelerator(const QString& accelerator);

private:
    std::optional<QString> keyFile_;
};

} // namespace velmora
