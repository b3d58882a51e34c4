/*
 * Decides whether an effect is heard and which file it uses, then leaves the playing to
 * SoundEffectPlayer. play() checks the released flag and the setting, searches the directories for
 * the effect's file and hands over the first match. The setting and the directories are consulted
 * anew for each play, so nothing about them is cached here. releaseSounds() is final: no later
 * call turns the sounds back on.
 */
#include "SoundManager.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(soundLog, "com.dantrel.Sound")

} // namespace

SoundManager& SoundManager::shared() {
    return RootInstance<SoundManager>::installed("SoundManager");
}

SoundManager::SoundManager(std::shared_ptr<UserDefaultsStore> defaults,
                           QStringList soundDirectories, QByteArray outputDeviceId, QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , soundDirectories_(std::move(soundDirectories))
    , player_(std::move(outputDeviceId)) {}

SoundManager::~SoundManager() = default;

QStringList SoundManager::defaultSoundDirectories() {
    // With the program in /opt/app/bin the first entry is /opt/app/share/dantrel/sounds:
    // cleanPath() resolves the ".." and the doubled slash.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    return {
        QDir::cleanPath(programFolder.filePath(QStringLiteral("../share/dantrel/")) + u'/' +
                        soundsFolderName),
        programFolder.filePath(soundsFolderName),
    };
}

std::optional<QString> SoundManager::soundFilePath(SoundEffect effect) const {
    const QString fileName = toRawValue(effect) + QStringLiteral(".wav");
    for (const QString& directory : soundDirectories_) {
        const QFileInfo file(QDir(directory).filePath(fileName));
        if (file.isFile() && file.isReadable()) {
            return file.absoluteFilePath();
        }
    }
    return std::nullopt;
}

bool SoundManager::soundsEnabled() const {
    const QVariant value = defaults_->object(AppPreferencesKeys::playSoundOnComplete);
    // Only a stored Boolean false turns sounds off; the text "false" is not a Boolean and leaves
    // them on.
    return value.typeId() != QMetaType::Bool || value.toBool();
}

void SoundManager::play(SoundEffect effect) {
    if (released_ || !soundsEnabled()) {
        return;
    }
    const std::optional<QString> path = soundFilePath(effect);
    if (!path) {
        qCCritical(soundLog).noquote() << "Sound not found:" << toRawValue(effect);
        return;
    }
    player_.play(*path);
}

void SoundManager::releaseSounds() {
    released_ = true;
    player_.shutDown();
}

} // namespace velmora
