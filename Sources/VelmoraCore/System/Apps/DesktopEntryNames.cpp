/*
 * Reads freedesktop desktop entry files line by line and answers two questions about them: what an
 * application is called, and which program and arguments start it. Both answers rest on
 * mainGroupKeys, which returns raw key/value pairs of one file; localizedName and splitExec then
 * interpret them. launchCommand walks the files of a DesktopEntryLookup in their order, while
 * applicationName goes straight to one file by its id. Nothing is cached here, so each call reads
 * the files again.
 */
#include "DesktopEntryNames.h"

#include "VelmoraCore/System/Apps/DesktopEntryLookup.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

#include <map>

namespace velmora::DesktopEntryNames {
namespace {

const QString desktopSuffix = QStringLiteral(".desktop");

// "Name[de_DE]", "Name[de]", "Name", in the order the desktop-entry rules
// prefer them.
QStringList preferredKeys() {
    // With the locale "de_DE" the keys are "Name[de_DE]", "Name[de]", "Name". A locale without an
    // underscore, such as "C", gives just two, because section() then returns the whole string.
    const QString locale = QLocale::system().name();
    QStringList keys;
    if (locale.contains(u'_')) {
        keys.append(QStringLiteral("Name[%1]").arg(locale));
    }
    keys.append(QStringLiteral("Name[%1]").arg(locale.section(u'_', 0, 0)));
    keys.append(QStringLiteral("Name"));
    return keys;
}

// The value's own escapes of the desktop-entry string type.
QString unescapeValue(const QString& value) {
    QString result;
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value.at(index);
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (character != u'\\' || index + 1 == value.size()) {
            result.append(character);
            continue;
        }
        const QChar next = value.at(++index);
        switch (next.unicode()) {
        case u's':
            result.append(u' ');
            break;
        case u'n':
            result.append(u'\n');
            break;
        case u't':
            result.append(u'\t');
            break;
        case u'r':
            result.append(u'\r');
            break;
        case u'\\':
            result.append(u'\\');
            break;
        // Not an escape of the value: left for the quoting rules.
        default:
            // The backslash has to survive here, since splitExec still needs it: \" inside quotes
            // reaches it unchanged and becomes a plain quote there. A literal backslash in a
            // quoted argument is therefore written as four in the file: this pass leaves two, the
            // quoting pass one.
            result.append(u'\\').append(next);
            break;
        }
    }
    return result;
}

// The argument with its field codes removed; none when it was nothing but
// field codes.
std::optional<QString> withoutFieldCodes(const QString& argument, bool wasQuoted) {
    QString result;
    bool removedAny = false;
    for (qsizetype index = 0; index < argument.size(); ++index) {
        const QChar character = argument.at(index);
        // A percent sign at the very end starts no code and stays, so "100%" is unchanged.
        if (character != u'%' || index + 1 == argument.size()) {
            result.append(character);
            continue;
        }
        const QChar code = argument.at(++index);
        if (code == u'%') {
            result.append(u'%');
        } else {
            // The code is dropped whatever its letter is, and the text around it stays:
            // "--name=%c" becomes "--name=".
            removedAny = true;
        }
    }
    // An unquoted %U disappears as an argument, so the program does not receive an empty string in
    // its place. A quoted "%f" or "" stays as an empty argument, because the quotes asked for one.
    if (removedAny && result.isEmpty() && !wasQuoted) {
        return std::nullopt;
    }
    return result;
}

// The prefix can also let longer keys through, hence the exact lookup afterwards. Only the
// lower-case value "true" counts; a missing key or an unreadable file means not hidden.
bool isHidden(const QString& path) {
    const std::map<QString, QString> hidden = mainGroupKeys(path, QLatin1StringView("Hidden"));
    const auto found = hidden.find(QStringLiteral("Hidden"));
    return found != hidden.end() && found->second == QLatin1String("true");
}

// Tries every preferred key instead of stopping at the first one present, so with a German locale
// both "Karten" and "Maps" find an entry that has "Name[de]=Karten" and "Name=Maps".
bool nameMatches(const QString& path, const QString& wanted) {
    const std::map<QString, QString> names = mainGroupKeys(path, QLatin1StringView("Name"));
    for (const QString& key : preferredKeys()) {
        if (const auto found = names.find(key);
            found != names.end() && found->second.compare(wanted, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::map<QString, QString> mainGroupKeys(const QString& path, QLatin1StringView prefix) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    std::map<QString, QString> names;
    bool inMainGroup = false;
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            // Each group header switches the flag again. Without it, the "Name" and "Exec" of a
            // later group such as "[Desktop Action new]" would mix with those of the application
            // itself.
            inMainGroup = trimmed == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || !trimmed.startsWith(prefix)) {
            continue;
        }
        // Splitting at the first equals sign keeps later ones in the value: "Exec=env A=b app"
        // gives "env A=b app". A line with no equals sign, or with nothing before it, is skipped.
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals > 0) {
            // emplace does not overwrite, so the first of two equal keys wins.
            names.emplace(trimmed.left(equals).trimmed(), trimmed.mid(equals + 1).trimmed());
        }
    }
    return names;
}

std::optional<QString> localizedName(const std::map<QString, QString>& keys) {
    for (const QString& key : preferredKeys()) {
        // An empty translation is passed over in favour of the next, more general key.
        if (const auto found = keys.find(key); found != keys.end() && !found->second.isEmpty()) {
            return found->second;
        }
    }
    return std::nullopt;
}

QStringList splitExec(const QString& exec) {
    // The value's escapes must be resolved before the split, because the quoting rules apply to
    // the unescaped text.
    const QString value = unescapeValue(exec);
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    bool wasQuoted = false;
    const auto finish = [&] {
        // inArgument, not the length of current, tells whether an argument was begun. Repeated
        // spaces thus add nothing, while "" still counts.
        if (inArgument) {
            if (std::optional<QString> argument = withoutFieldCodes(current, wasQuoted)) {
                arguments.append(std::move(*argument));
            }
        }
        current.clear();
        inArgument = false;
        wasQuoted = false;
    };
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value.at(index);
        if (inQuotes) {
            if (character == u'"') {
                inQuotes = false;
            } else if (character == u'\\' && index + 1 < value.size()) {
                current.append(value.at(++index));
            } else {
                current.append(character);
            }
        } else if (character == u' ' || character == u'\t' || character == u'\n') {
            finish();
        } else if (character == u'"') {
            // Opening a quote does not end the argument, so adjoining pieces join: a"b c"d is the
            // single argument "ab cd".
            inQuotes = true;
            inArgument = true;
            wasQuoted = true;
        } else {
            current.append(character);
            inArgument = true;
        }
    }
    // The last argument has no separator after it; a quote left open also ends here, with the text
    // gathered so far.
    finish();
    return arguments;
}

std::optional<QStringList> launchCommand(const QString& idOrName) {
    const QString wanted = idOrName.trimmed();
    if (wanted.isEmpty()) {
        return std::nullopt;
    }
    const DesktopEntryLookup entries;
    for (const DesktopEntryFile& file : entries.files()) {
        // Id and name are tested together for each file, so an earlier file that matches by name
        // wins over a later one that matches by id. The id comes first because comparing it needs
        // no file access.
        if (file.id.compare(wanted, Qt::CaseInsensitive) != 0 && !nameMatches(file.path, wanted)) {
            continue;
        }
        // Skipping a hidden entry does not bring back a less important file of the same id, as
        // files() holds each id once. The search goes on with other ids.
        if (isHidden(file.path)) {
            continue;
        }
        const std::map<QString, QString> exec = mainGroupKeys(file.path, QLatin1StringView("Exec"));
        const auto found = exec.find(QStringLiteral("Exec"));
        if (found == exec.end()) {
            continue;
        }
        QStringList command = splitExec(found->second);
        // An "Exec" that is empty or made of field codes alone leaves no program to start, so the
        // search continues.
        if (!command.isEmpty()) {
            return command;
        }
    }
    return std::nullopt;
}

std::optional<QString> applicationName(const QString& desktopEntryId) {
    QString fileName = desktopEntryId.trimmed();
    // A slash would let the id point into another folder than "applications" itself.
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
    return localizedName(mainGroupKeys(path, QLatin1StringView("Name")));
}

} // namespace velmora::DesktopEntryNames
