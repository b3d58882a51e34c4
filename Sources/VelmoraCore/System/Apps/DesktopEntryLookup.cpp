/*
 * Finds the name and icon of an installed application from an identifier, which may be a desktop
 * entry id or a window class. The constructor only lists the files and derives their ids; a file's
 * contents are read when entry first needs them and kept from then on. details tries the id first
 * and falls back to the window class index, which it builds on the first call that gets that far.
 */
#include "DesktopEntryLookup.h"

#include "VelmoraCore/System/Apps/DesktopEntryNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {
namespace {

const QString desktopSuffix = QStringLiteral(".desktop");

// A name that is not an absolute path is kept unchecked, while an absolute path must lead to an
// existing file.
std::optional<QString> usableIcon(const QString& icon) {
    if (icon.isEmpty()) {
        return std::nullopt;
    }
    if (QDir::isAbsolutePath(icon) && !QFileInfo(icon).isFile()) {
        return std::nullopt;
    }
    return icon;
}

} // namespace

// Qt lists these folders by priority, the user's own first, so a user's entry takes precedence
// over a system one with the same id.
DesktopEntryLookup::DesktopEntryLookup()
    : DesktopEntryLookup(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {}

DesktopEntryLookup::DesktopEntryLookup(const QStringList& dataFolders) {
    for (const QString& dataFolder : dataFolders) {
        const QDir applications(dataFolder + QStringLiteral("/applications"));
        if (!applications.exists()) {
            continue;
        }
        QStringList paths;
        QDirIterator found(applications.path(), {u'*' + desktopSuffix}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext()) {
            paths.append(found.next());
        }
        // Directory listing order is unspecified; sorting makes the winner among equal ids or
        // window classes the same on every run.
        paths.sort();
        for (const QString& path : paths) {
            // A file in a subfolder carries the folder in its id: "tools/edit.desktop" becomes
            // "tools-edit".
            QString id = applications.relativeFilePath(path);
            id.chop(desktopSuffix.size());
            id.replace(u'/', u'-');
            if (!indexById_.contains(id)) {
                // The position is taken before the append below, so it is the new file's index. A
                // later file with a known id is left out altogether, its window class included.
                indexById_.insert(id, files_.size());
                files_.append({std::move(id), path});
            }
        }
    }
    // Runs parallel to files_, with an empty slot for each file not yet read.
    entries_.resize(static_cast<std::size_t>(files_.size()));
}

std::optional<DesktopEntryDetails> DesktopEntryLookup::details(const QString& identifier) {
    if (identifier.isEmpty()) {
        return std::nullopt;
    }
    // A hidden entry does not end the search: the identifier may still be another entry's window
    // class.
    if (const auto byId = indexById_.constFind(identifier); byId != indexById_.constEnd()) {
        if (const Entry& found = entry(*byId); !found.hidden) {
            return found.details;
        }
    }
    // This reads every file not yet cached, so the first identifier unknown as an id costs the
    // most. The first visible file with a class keeps it.
    if (!indexByWindowClass_) {
        QHash<QString, qsizetype> byWindowClass;
        for (qsizetype index = 0; index < files_.size(); ++index) {
            const Entry& candidate = entry(index);
            if (!candidate.hidden && !candidate.startupWMClass.isEmpty() &&
                !byWindowClass.contains(candidate.startupWMClass)) {
                byWindowClass.insert(candidate.startupWMClass, index);
            }
        }
        indexByWindowClass_ = std::move(byWindowClass);
    }
    if (const auto byClass = indexByWindowClass_->constFind(identifier);
        byClass != indexByWindowClass_->constEnd()) {
        return entry(*byClass).details;
    }
    return std::nullopt;
}

// fileIndex must be a valid position in files_. The result refers to the cached slot, not to a
// copy.
const DesktopEntryLookup::Entry& DesktopEntryLookup::entry(qsizetype fileIndex) {
    std::optional<Entry>& cached = entries_[static_cast<std::size_t>(fileIndex)];
    if (cached) {
        return *cached;
    }
    const std::map<QString, QString> keys =
        DesktopEntryNames::mainGroupKeys(files_[fileIndex].path);
    // A missing key reads as an empty string, which gives no icon, no window class and a visible
    // entry.
    const auto value = [&keys](const char* key) {
        const auto found = keys.find(QLatin1String(key));
        return found == keys.end() ? QString() : found->second;
    };
    cached = Entry{{DesktopEntryNames::localizedName(keys), usableIcon(value("Icon"))},
                   value("StartupWMClass"),
                   value("Hidden") == QLatin1String("true")};
    return *cached;
}

} // namespace velmora
