#pragma once

#include <QDir>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace dantrel::test {

// GNOME's custom shortcuts, written by GNOME's own `gsettings` tool into a
// private key file (GSettings' keyfile backend under a temporary
// XDG_CONFIG_HOME), so a test never touches the user's settings.
class GnomeCustomShortcutSettings {
public:
    struct Shortcut {
        QString name;
        QString command;
        QString binding;
    };

    static inline const QString listSchema =
        QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
    static inline const QString shortcutSchema =
        QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
    static inline const QString pathPrefix =
        QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");

    // Whether the schemas (gnome-settings-daemon-common) and the tool
    // (libglib2.0-bin) are installed.
    static bool installed() {
        QProcess tool;
        tool.start(QStringLiteral("gsettings"), {QStringLiteral("list-relocatable-schemas")});
        return tool.waitForFinished() && tool.exitCode() == 0 &&
               QString::fromUtf8(tool.readAllStandardOutput())
                   .split(u'\n')
                   .contains(shortcutSchema);
    }

    // The list holds the shortcuts' paths, in order, after `otherPaths`;
    // false with the tool's words in failure() when a write failed.
    bool write(const QList<Shortcut>& shortcuts, const QStringList& otherPaths = {}) {
        QStringList paths = otherPaths;
        for (qsizetype index = 0; index < shortcuts.size(); ++index) {
            const QString path = pathPrefix + QStringLiteral("custom%1/").arg(index);
            paths.append(path);
            const Shortcut& shortcut = shortcuts.at(index);
            const QString schema = shortcutSchema + u':' + path;
            if (!set(schema, QStringLiteral("name"), quoted(shortcut.name)) ||
                !set(schema, QStringLiteral("command"), quoted(shortcut.command)) ||
                !set(schema, QStringLiteral("binding"), quoted(shortcut.binding))) {
                return false;
            }
        }
        QStringList items;
        for (const QString& path : paths) {
            items.append(quoted(path));
        }
        return set(listSchema, QStringLiteral("custom-keybindings"),
                   QStringLiteral("[") + items.join(QStringLiteral(", ")) + QStringLiteral("]"));
    }

    // The file the keyfile backend keeps the settings in.
    QString keyFile() const {
        return QDir(directory_.path()).filePath(QStringLiteral("glib-2.0/settings/keyfile"));
    }
    const QString& failure() const { return failure_; }

private:
    static QString quoted(QString text) {
        text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        return u'\'' + text + u'\'';
    }

    bool set(const QString& schema, const QString& key, const QString& value) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), directory_.path());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
        if (tool.waitForFinished() && tool.exitStatus() == QProcess::NormalExit &&
            tool.exitCode() == 0) {
            return true;
        }
        failure_ = QStringLiteral("gsettings set %1 %2 %3: %4")
                       .arg(schema, key, value,
                            QString::fromUtf8(tool.readAllStandardError()) + tool.errorString());
        return false;
    }

    QTemporaryDir directory_;
    QString failure_;
};

} // namespace dantrel::test
