#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Starts the application at login through an XDG autostart entry,
// "$XDG_CONFIG_HOME/autostart/com.dantrel.Dantrel.desktop". The entry file is
// the only state: nothing else is stored. An entry an earlier version wrote
// as "dantrel.desktop" in the same folder counts too, and is replaced by the
// new one when the item is registered again, or removed with it.
class LoginItemManager {
public:
    // The entry for this executable in the user's autostart folder.
    static LoginItemManager& shared();

    LoginItemManager(QString autostartFilePath, QString executablePath);

    LoginItemManager(const LoginItemManager&) = delete;
    LoginItemManager& operator=(const LoginItemManager&) = delete;

    // "com.dantrel.Dantrel.desktop" in the autostart folder of the user's configuration
    // folder ($XDG_CONFIG_HOME, else ~/.config).
    static QString defaultAutostartFilePath();

    // True while the entry exists and is not hidden ("Hidden=true").
    bool isEnabled() const;

    // Writes (atomically) or removes the entry. A failure is logged, never
    // reported to the caller; isEnabled() keeps telling the truth.
    void setEnabled(bool enabled);

    const QString& autostartFilePath() const { return autostartFilePath_; }

private:
    std::optional<QString> writeEntry() const;
    std::optional<QString> removeEntry() const;
    QByteArray entryContents() const;

    QString autostartFilePath_;
    QString legacyAutostartFilePath_;
    QString executablePath_;
};

} // namespace velmora
