/*
 * Brings older settings into reach of the current store in two ways: suites that are searched in
 * place, and a property list copied in once. The suites are added on every start, the copy is
 * guarded by a stored flag.
 */
#include "SharedDefaultsBootstrap.h"

#include "VelmoraCore/Preferences/LegacyPropertyListReader.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QDir>
#include <QLoggingCategory>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(bootstrapLog, "com.dantrel.SharedDefaultsBootstrap")

} // namespace

QStringList SharedDefaultsBootstrap::suiteNames() {
    return {QStringLiteral("com.velmora"), QStringLiteral("Velmora")};
}

void SharedDefaultsBootstrap::configure(UserDefaultsStore& defaults) {
    configure(defaults, QDir::homePath());
}

void SharedDefaultsBootstrap::configure(UserDefaultsStore& defaults, const QString& homeDirectory) {
    // The suites go in before the import, whose check for existing values also searches them; the
    // other way round, the file's values would be copied in and then hide those of the suites.
    for (const QString& suite : suiteNames()) {
        defaults.addSuite(suite);
    }
    migrateLegacyDirectDomainIfNeeded(defaults, homeDirectory);
}

void SharedDefaultsBootstrap::migrateLegacyDirectDomainIfNeeded(UserDefaultsStore& defaults,
                                                                const QString& homeDirectory) {
    if (defaults.boolean(migrationFlagKey)) {
        return;
    }
    // Set before the file is read: a file that breaks the read is never read
    // again, and each later start goes on without it.
    defaults.setBoolean(migrationFlagKey, true);
    const QString legacyPath = QDir(homeDirectory).filePath(legacyPreferencesRelativePath);
    // A missing, unreadable or malformed file gives none and leaves the store with just the flag
    // set.
    const std::optional<QVariantMap> legacy = LegacyPropertyListReader::readDictionary(legacyPath);
    if (legacy && !legacy->isEmpty()) {
        for (auto it = legacy->begin(); it != legacy->end(); ++it) {
            if (!defaults.object(it.key()).isValid()) {
                defaults.setObject(it.key(), it.value());
            }
        }
        qCInfo(bootstrapLog).noquote()
            << QStringLiteral("Imported %1 legacy Velmora preference(s) into com.dantrel.direct")
                   .arg(legacy->size());
    }
}

} // namespace velmora
