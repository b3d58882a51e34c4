#include "SoundManager.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(soundLog, "com.dantrel.Sound")

std::optional<QAudioDevice> outputDevice(const QByteArray& id) {
    if (id.isEmpty()) {
        return std::nullopt;
    }
    for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
        if (device.id() == id) {
            return device;
        }
    }
    return std::nullopt;
}

} // namespace

SoundManager& SoundManager::shared() {
    return RootInstance<SoundManager>::installed("SoundManager");
}

SoundManager::SoundManager(std::shared_ptr<UserDefaultsStore> defaults,
                           QStringList soundDirectories, QByteArray outputDeviceId, QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , soundDirectories_(std::move(soundDirectories))
    , outputDeviceId_(std::move(outputDeviceId)) {}

SoundManager::~SoundManager() = default;

QStringList SoundManager::defaultSoundDirectories() {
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
    return value.typeId() != QMetaType::Bool || value.toBool();
}

QSoundEffect* SoundManager::loadedEffect(SoundEffect effect, const QString& path) {
    std::unique_ptr<QSoundEffect>& sound = effects_[effect];
    if (!sound) {
        const std::optional<QAudioDevice> device = outputDevice(outputDeviceId_);
        sound = device ? std::make_unique<QSoundEffect>(*device) : std::make_unique<QSoundEffect>();
        sound->setSource(QUrl::fromLocalFile(path));
    }
    return sound.get();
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
    // A sound still loading plays as soon as it is loaded.
    loadedEffect(effect, *path)->play();
}

void SoundManager::releaseSounds() {
    released_ = true;
    for (auto& [effect, sound] : effects_) {
        sound->stop();
    }
    effects_.clear();
}

} // namespace velmora
