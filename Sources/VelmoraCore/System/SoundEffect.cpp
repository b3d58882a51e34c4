/*
 * Turns each sound event into the raw value that names its sound, and back, with no default in the
 * switch so that compilers which warn of unhandled enumerators can point out a new one.
 */
#include "SoundEffect.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(SoundEffect effect) {
    switch (effect) {
    case SoundEffect::recordStart:
        return QStringLiteral("Tink");
    case SoundEffect::recordStop:
        return QStringLiteral("Pop");
    case SoundEffect::recordPause:
        return QStringLiteral("Morse");
    case SoundEffect::recordResume:
        return QStringLiteral("Purr");
    case SoundEffect::processingComplete:
        return QStringLiteral("Glass");
    case SoundEffect::error:
        return QStringLiteral("Basso");
    case SoundEffect::cancel:
        return QStringLiteral("Funk");
    }
    Q_UNREACHABLE();
    return {};
}

// The lookup goes through allSoundEffects, so a new effect has to be listed there as well.
std::optional<SoundEffect> soundEffectFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allSoundEffects, rawValue);
}

} // namespace velmora
