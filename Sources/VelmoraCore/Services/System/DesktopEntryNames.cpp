/*
 * Finds the display name of an installed application by locating its desktop entry, collecting the
 * name keys from it and taking the first non-empty one in order of locale preference. The file is
 * located and read again on each call; nothing is cached.
 */
#include "DesktopEntryNames.h"

#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

#include <map>

namespace velmora::DesktopEntryNames {
namespace {

const QString desktopSuffix = QStringLiteral(".desktop");

// The "Name" keys of the [Desktop Entry] group, by key ("Name",
// "Name[de]", ...).
std::map<QString, QString> nameKeys(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // An unreadable file gives no names, which the caller treats like an entry without one.
        return {};
    }
    std::map<QString, QString> names;
    bool inMainGroup = false;
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            // Other groups, such as those for desktop actions, have Name keys of their own that
            // must not be taken for the application's.
            inMainGroup = trimmed == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || !trimmed.startsWith(QLatin1String("Name"))) {
            continue;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals > 0) {
            // Splits at the first equals sign, so a value may contain more of them. emplace keeps
            // the first of two equal keys.
            names.emplace(trimmed.left(equals).trimmed(), trimmed.mid(equals + 1).trimmed());
        }
    }
    return names;
}

// "Name[de_DE]", "Name[de]", "Name", in the order the desktop-entry rules
// prefer them.
QStringList preferredKeys() {
    const QString locale = QLocale::system().name();
    QStringList keys;
    // A locale without a territory skips this key: "C" gives just Name[C] and Name.
    if (locale.contains(u'_')) {
        keys.append(QStringLiteral("Name[%1]").arg(locale));
    }
    keys.append(QStringLiteral("Name[%1]").arg(locale.section(u'_', 0, 0)));
    keys.append(QStringLiteral("Name"));
    return keys;
}

} // namespace

std::optional<QString> applicationName(const QString& desktopEntryId) {
    QString fileName = desktopEntryId.trimmed();
    // A slash would let the id point into another folder.
    if (fileName.isEmpty() || fileName.contains(u'/')) {
        return std::nullopt;
    }
    if (!fileName.endsWith(desktopSuffix)) {
        fileName += desktopSuffix;
    }
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("applications/") + fileName);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const std::map<QString, QString> names = nameKeys(path);
    for (const QString& key : preferredKeys()) {
        // A key that is present but empty falls through to the next one.
        if (const auto found = names.find(key); found != names.end() && !found->second.isEmpty()) {
            return found->second;
        }
    }
    return std::nullopt;
}

} // namespace velmora::DesktopEntryNames
