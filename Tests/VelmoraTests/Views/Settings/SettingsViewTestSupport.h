/*
 * Gives the settings tests three separate helpers: the full list of section names, a registry that
 * answers chosen names with stub labels and logs what it was asked, and a Whisper model manager
 * that works in a temporary folder. A test can pass the name list to the registry, build a
 * settings window over it, and then read the log for the tab and groups handed to each section.
 */
#pragma once

#include "Velmora/Views/Settings/SettingsSectionName.h"
#include "Velmora/Views/Settings/SettingsSectionRegistry.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace velmora::test {

// Every section name the settings pages ask for.
inline QStringList allSectionNames() {
    namespace name = SettingsSectionName;
    return {
        name::readinessDiagnostics,
        name::generalStartup,
        name::generalTextOutput,
        name::generalBehavior,
        name::generalAudioPrivacy,
        name::audioSourcesWorkspace,
        name::modelSettings,
        name::transcriptionEngine,
        name::transcriptionLanguage,
        name::transcriptionTranslation,
        name::transcriptionOutputFormat,
        name::transcriptionTextProcessing,
        name::transcriptionRecordingLimits,
        name::transcriptionExperimental,
        name::vocabularySettings,
        name::modeEditor,
        name::perAppModeSettings,
        name::aiSettings,
        name::shortcutsSettings,
        name::advancedEngineSettings,
        name::advancedBatchRuntimeSettings,
        name::advancedDataSettings,
        name::permissionsSettings,
        name::aboutSettings,
    };
}

// A registry whose every section is a label named after the section, and
// which remembers what each factory was given.
class RecordingSectionRegistry {
public:
    struct Call {
        QString name;
        SettingsWindowTab tab;
        QList<SettingsWindowSectionGroup> groups;
    };

    // The factories capture `this`, so the object must stay where it was built for as long as the
    // registry can call them. `name` is captured by copy because the loop variable ends with each
    // pass.
    explicit RecordingSectionRegistry(const QStringList& names) {
        for (const QString& name : names) {
            registry.add(name, [this, name](const SettingsSectionContext& context) {
                calls.append({name, context.tab, context.groups});
                auto label = std::make_unique<QLabel>(name);
                // A section named "x" becomes "stubSection_x", so a test can find the stub by its
                // object name.
                label->setObjectName(QStringLiteral("stubSection_") + name);
                label->setMinimumHeight(120);
                return label;
            });
        }
    }

    SettingsSectionRegistry registry;
    QList<Call> calls;
};

// A model manager over a temporary models folder and its own preferences,
// fetching from `hubBase`.
class TemporaryModelManager {
public:
    // The default is a loopback address, so a test that names no hub does not reach out to a
    // server elsewhere.
    explicit TemporaryModelManager(const QString& hubBase = QStringLiteral("http://127.0.0.1:9"))
        : defaults(std::make_shared<UserDefaultsStore>(
              folder.filePath(QStringLiteral("defaults.json")))) {
        WhisperModelManager::Environment environment;
        environment.defaults = defaults;
        environment.modelsDirectory = modelsFolder();
        environment.modelHubBase = hubBase;
        // Reports 2^40 bytes (1 TiB) free for whatever path is asked, so results do not depend on
        // the disk of the machine.
        environment.freeSpaceProbe = [](const QString&) -> std::optional<qint64> {
            return qint64{1} << 40;
        };
        environment.clock = &clock;
        manager = std::make_unique<WhisperModelManager>(environment);
    }

    QString modelsFolder() const { return folder.filePath(QStringLiteral("Models")); }

    // The order of these members matters. `defaults` takes its path from `folder`, and `manager`
    // is given the address of `clock`, so the manager is destroyed first and the folder last.
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults;
    BootTimeClock clock;
    std::unique_ptr<WhisperModelManager> manager;
};

} // namespace velmora::test
