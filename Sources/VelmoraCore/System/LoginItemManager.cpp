/*
 * Registers the program to start at login by writing a desktop entry file, and unregisters it by
 * deleting that file. Two paths are in play: the current entry and a legacy one in the same
 * folder. Either counts as enabled, writing the current one clears away the legacy one, and
 * disabling removes both. The write and remove steps hand back an error text, or nothing on
 * success, and setEnabled turns that into a log line. The file is read afresh on each query, so
 * changes made outside the program are seen.
 */
#include "LoginItemManager.h"

#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(loginItemLog, "com.dantrel.LoginItem")

const QString autostartFileName = QStringLiteral("com.dantrel.Dantrel.desktop");
// The entry's name before the desktop entry took a reverse-DNS name.
const QString legacyAutostartFileName = QStringLiteral("dantrel.desktop");

bool isEnabledEntry(const QString& path);

// One argument of an Exec key: quoted as a whole, with the characters that
// are special inside quotes escaped and field codes disarmed.
QString quotedExecArgument(const QString& argument) {
    // For example, /opt/a b$1% becomes \"/opt/a b\\$1%%\": the space needs only the quotes, the
    // dollar sign gets a backslash and the percent sign is doubled.
    QString quoted = QStringLiteral("\"");
    for (const QChar character : argument) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\') {
            quoted += u'\\';
        }
        quoted += character;
        if (character == u'%') {
            quoted += u'%';
        }
    }
    quoted += u'"';
    return quoted;
}

// Escapes applied to every string value of a desktop entry, after quoting:
// a value never spans more than one line.
QString escapedDesktopEntryValue(const QString& value) {
    QString escaped;
    for (const QChar character : value) {
        switch (character.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

// Only the [Desktop Entry] group is searched, and its first Hidden key decides. Spaces around the
// key and value are ignored, so \"Hidden = true\" hides the entry, but the value must be
// lowercase: \"True\" does not. A file without the key is not hidden.
bool isHiddenEntry(const QByteArray& contents) {
    bool inDesktopEntryGroup = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inDesktopEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inDesktopEntryGroup) {
            continue;
        }
        const qsizetype separator = line.indexOf('=');
        if (separator > 0 && line.left(separator).trimmed() == "Hidden") {
            return line.mid(separator + 1).trimmed() == "true";
        }
    }
    return false;
}

bool isEnabledEntry(const QString& path) {
    QFile entry(path);
    // isFile follows symbolic links, so a link to a regular file counts, while a folder or a
    // dangling link does not. An unreadable file counts as disabled.
    if (!QFileInfo(entry).isFile() || !entry.open(QIODevice::ReadOnly)) {
        return false;
    }
    return !isHiddenEntry(entry.readAll());
}

} // namespace

LoginItemManager& LoginItemManager::shared() {
    return RootInstance<LoginItemManager>::installed("LoginItemManager");
}

// The legacy path is taken from the member, not the parameter, which has been moved from by then.
// This needs autostartFilePath_ to stay declared before legacyAutostartFilePath_, since members
// are initialized in declaration order.
LoginItemManager::LoginItemManager(QString autostartFilePath, QString executablePath)
    : autostartFilePath_(std::move(autostartFilePath))
    , legacyAutostartFilePath_(
          QFileInfo(autostartFilePath_).dir().filePath(legacyAutostartFileName))
    , executablePath_(std::move(executablePath)) {}

QString LoginItemManager::defaultAutostartFilePath() {
    const QString configFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configFolder).filePath(QStringLiteral("autostart/") + autostartFileName);
}

bool LoginItemManager::isEnabled() const {
    // The two paths are equal when the given file itself bears the legacy name; the comparison
    // then avoids reading the same file twice.
    return isEnabledEntry(autostartFilePath_) || (legacyAutostartFilePath_ != autostartFilePath_ &&
                                                  isEnabledEntry(legacyAutostartFilePath_));
}

void LoginItemManager::setEnabled(bool enabled) {
    const std::optional<QString> failure = enabled ? writeEntry() : removeEntry();
    if (failure) {
        qCWarning(loginItemLog).noquote() << "Failed to update login item:" << *failure;
        return;
    }
    qCInfo(loginItemLog) << (enabled ? "Login item registered" : "Login item unregistered");
}

QByteArray LoginItemManager::entryContents() const {
    // Quoting must come first, because the second pass also escapes the backslashes that quoting
    // added: a dollar sign becomes \\$ and then \\\\$ in the file. A reader undoes the two layers
    // in the opposite order.
    const QString exec = escapedDesktopEntryValue(quotedExecArgument(executablePath_));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Dantrel\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

std::optional<QString> LoginItemManager::writeEntry() const {
    const QString folder = QFileInfo(autostartFilePath_).absolutePath();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("The autostart folder could not be created.");
    }
    // The data goes to a temporary file that replaces the entry only on commit. An early return
    // before that leaves an existing entry as it was.
    QSaveFile entry(autostartFilePath_);
    if (!entry.open(QIODevice::WriteOnly)) {
        return entry.errorString();
    }
    const QByteArray contents = entryContents();
    if (entry.write(contents) != contents.size()) {
        return entry.errorString();
    }
    if (!entry.commit()) {
        return entry.errorString();
    }
    // An entry under the earlier name would start a second copy.
    if (legacyAutostartFilePath_ != autostartFilePath_ &&
        QFileInfo(legacyAutostartFilePath_).isFile()) {
        // Done only after the commit, so a failed write never leaves the user without the legacy
        // entry. If this removal fails, the new entry stays in place and the error is still
        // reported.
        QFile legacy(legacyAutostartFilePath_);
        if (!legacy.remove()) {
            return legacy.errorString();
        }
    }
    return std::nullopt;
}

std::optional<QString> LoginItemManager::removeEntry() const {
    const QFileInfo legacy(legacyAutostartFilePath_);
    const bool hasLegacy = legacyAutostartFilePath_ != autostartFilePath_ && legacy.isFile();
    const QFileInfo info(autostartFilePath_);
    // exists() follows links and is false for a dangling one, so isSymLink is asked as well; such
    // a link can then still be removed.
    if (!info.exists() && !info.isSymLink() && !hasLegacy) {
        return QStringLiteral("The login item is not registered.");
    }
    if (info.isDir() && !info.isSymLink()) {
        return QStringLiteral("The autostart entry is a folder, not a file.");
    }
    if (info.exists() || info.isSymLink()) {
        // For a symbolic link this deletes the link, not its target. A failure here returns before
        // the legacy entry is touched.
        QFile entry(autostartFilePath_);
        if (!entry.remove()) {
            return entry.errorString();
        }
    }
    if (hasLegacy) {
        QFile entry(legacyAutostartFilePath_);
        if (!entry.remove()) {
            return entry.errorString();
        }
    }
    return std::nullopt;
}

} // namespace velmora
