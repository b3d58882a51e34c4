#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace velmora::DesktopEntryNames {

// The name an installed application shows in menus: the "Name" of the
// desktop entry "<id>.desktop" found first in the "applications" folders of
// the XDG data directories ($XDG_DATA_HOME, then $XDG_DATA_DIRS), in the
// system language where the entry has it. None when no entry is found or it
// has no name. An id may be given with or without ".desktop".
std::optional<QString> applicationName(const QString& desktopEntryId);

// The command line of the application whose desktop-entry id (without
// ".desktop") or "Name" (plain or in the system language) equals
// `idOrName`, ignoring letter case: the entry's "Exec" split into the program
// and its arguments, field codes removed. Entries are searched in the same
// folders and order, the first entry of an id winning (a hidden one hides
// the id); entries without an "Exec" do not count. None when nothing
// matches.
std::optional<QStringList> launchCommand(const QString& idOrName);

// The keys of a desktop entry's [Desktop Entry] group that start with
// prefix (every key when it is empty), by key ("Name", "Name[de]", ...),
// with their values trimmed. Empty when the file cannot be read.
std::map<QString, QString> mainGroupKeys(const QString& path, QLatin1StringView prefix = {});

// The "Name" among a main group's keys in the system language where the
// entry has it ("Name[de_DE]", "Name[de]", then "Name"); none when empty.
std::optional<QString> localizedName(const std::map<QString, QString>& keys);

// An "Exec" value split by the desktop-entry quoting rules ("..." with \",
// \`, \$ and \\ inside; the value's own escapes \s, \n, \t, \r and
// \\), with field codes removed ("%%" becomes "%"; an argument that was only
// a field code is dropped). Never involves a shell.
QStringList splitExec(const QString& exec);

} // namespace velmora::DesktopEntryNames
