#pragma once

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/System/SoundEffect.h"
#include "VelmoraCore/System/SoundEffectPlayer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora {

// Plays the short sounds of recording events. The sounds are WAV files
// shipped with the program, one per effect named "<raw value>.wav", in a
// "sounds" folder found beside the program (or in the installed data
// folder). The setting "playSoundOnComplete" (on when absent or not a
// Boolean) governs every effect, read at each call. The sounds play on a
// thread of their own (SoundEffectPlayer): nothing waits for them, not even
// on a frozen sound server. Main thread only.
class SoundManager final : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView soundsFolderName{"sounds"};

    // The program's sounds over the standard settings, on the default output.
    static SoundManager& shared();

    // soundDirectories: searched in order for each sound file.
    // outputDeviceId: the audio output to play on (the system default when
    // empty or not present).
    SoundManager(std::shared_ptr<UserDefaultsStore> defaults, QStringList soundDirectories,
                 QByteArray outputDeviceId = {}, QObject* parent = nullptr);
    ~SoundManager() override;

    // <program folder>/../share/dantrel/sounds (an installed program), then
    // <program folder>/sounds (a program run from its build folder).
    static QStringList defaultSoundDirectories();

    // The file that holds the effect's sound, when one exists.
    std::optional<QString> soundFilePath(SoundEffect effect) const;

    // Starts the effect's sound unless sounds are off or the sounds were
    // released; a missing sound is logged and skipped.
    void play(SoundEffect effect);

    // Stops and lets go of every sound, waiting a short time for the
    // player's thread; later plays do nothing. The shared manager does this
    // as the application quits: a sound let go of while it loads waits for
    // the loader, which can only finish while the application still exists.
    void releaseSounds();

    // Whether releaseSounds() left the player's thread held by the sound
    // server; the process then ends with _exit (see SoundEffectPlayer).
    bool leftAThreadBehind() const { return player_.leftAThreadBehind(); }

private:
    bool soundsEnabled() const;

    std::shared_ptr<UserDefaultsStore> defaults_;
    QStringList soundDirectories_;
    SoundEffectPlayer player_;
    bool released_ = false;
};

} // namespace velmora
