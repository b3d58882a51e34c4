#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

// What an installed application's desktop entry says about it.
struct DesktopEntryDetails {
    // "Name" in the system language where the entry has it; none when empty.
    std::optional<QString> name;
    // "Icon": an icon-theme name, or an absolute path of an image file that
    // exists; none otherwise.
    std::optional<QString> icon;

    bool operator==(const DesktopEntryDetails&) const = default;
};

// One installed desktop entry file: its id ("org.gnome.Maps", a file in a
// subfolder "kde/okular.desktop" has the id "kde-okular") and where it is.
struct DesktopEntryFile {
    QString id;
    QString path;

    bool operator==(const DesktopEntryFile&) const = default;
};

// Looks applications up in the desktop entries of the "applications" folders
// of the XDG data directories ($XDG_DATA_HOME, then $XDG_DATA_DIRS), the
// first file of an id winning. The folders are listed once, when the lookup
// is made, and each entry is read at most once: make one lookup for a batch
// of questions and drop it afterwards, so installs in between are seen.
class DesktopEntryLookup {
public:
    // The XDG data directories of the environment now.
    DesktopEntryLookup();
    // dataFolders: the data directories to look in, most important first.
    explicit DesktopEntryLookup(const QStringList& dataFolders);

    // Every entry file, the most important folder first and by path within
    // one; an id appears once.
    const QList<DesktopEntryFile>& files() const { return files_; }

    // The entry of an application identifier: the entry "<identifier>.desktop",
    // else the first entry whose "StartupWMClass" equals the identifier.
    // Entries marked "Hidden" do not count. None when none is found.
    std::optional<DesktopEntryDetails> details(const QString& identifier);

private:
    struct Entry {
        DesktopEntryDetails details;
        QString startupWMClass;
        bool hidden = false;
    };

    const Entry& entry(qsizetype fileIndex);

    QList<DesktopEntryFile> files_;
    QHash<QString, qsizetype> indexById_;
    std::vector<std::optional<Entry>> entries_;
    std::optional<QHash<QString, qsizetype>> indexByWindowClass_;
};

} // namespace velmora
