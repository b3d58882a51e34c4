#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

namespace velmora {

class UserDefaultsStore;

// Makes the settings of the product's earlier identity visible: adds the
// legacy suites to the store's search list and, once per user, copies the
// legacy direct build's preferences file into the store without overwriting
// any value the store (or a suite) already holds.
class SharedDefaultsBootstrap {
public:
    SharedDefaultsBootstrap() = delete;

    // The legacy suites, in search order.
    static QStringList suiteNames();
    // Set to true as the one-time import starts, before the legacy file is
    // read, so the import runs once whatever the file holds.
    static constexpr QLatin1StringView migrationFlagKey{
        "com.dantrel.didMigrateLegacyDirectDefaults"};
    // The legacy preferences file, below the user's home folder.
    static constexpr QLatin1StringView legacyPreferencesRelativePath{
        "Library/Preferences/com.velmora.plist"};

    // Adds the suites, then runs the one-time import from the user's home
    // folder. Never fails.
    static void configure(UserDefaultsStore& defaults);
    // The same, with the legacy file looked for below homeDirectory.
    static void configure(UserDefaultsStore& defaults, const QString& homeDirectory);

private:
    static void migrateLegacyDirectDomainIfNeeded(UserDefaultsStore& defaults,
                                                  const QString& homeDirectory);
};

} // namespace velmora
