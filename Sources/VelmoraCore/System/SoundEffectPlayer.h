#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

class QThread;

namespace velmora {

// Plays short sound files on a thread of its own. Qt Multimedia waits on the
// sound server without a time limit (to connect, to open a stream, to close
// one); a frozen server would hold whichever thread plays, so the caller
// never waits for the player: play() hands the file over and returns.
//
// shutDown() stops every sound and ends the thread, waiting a short time. A
// thread that does not end in time (the server froze under it) is left
// behind: leftAThreadBehind() reads true while it runs, and the process
// should then end with _exit once everything is saved, rather than run the
// static destructors that thread may hold up. Main thread only.
class SoundEffectPlayer {
public:
    static constexpr std::chrono::milliseconds shutdownLimit{1000};

    // outputDeviceId: the audio output to play on (the system default when
    // empty or not present).
    explicit SoundEffectPlayer(QByteArray outputDeviceId = {});
    ~SoundEffectPlayer();
    SoundEffectPlayer(const SoundEffectPlayer&) = delete;
    SoundEffectPlayer& operator=(const SoundEffectPlayer&) = delete;

    // Starts the sound of this WAV file; a sound still loading plays as soon
    // as it is loaded. Does nothing after shutDown().
    void play(const QString& soundFile);

    // Stops and lets go of every sound and ends the thread, waiting at most
    // `limit`. A second call does nothing.
    void shutDown(std::chrono::milliseconds limit = shutdownLimit);

    // Whether shutDown() left the thread running, and it still runs.
    bool leftAThreadBehind() const;

    // Internal to SoundEffectPlayer.cpp: the sounds, which live on the thread.
    class Sounds;

private:
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<Sounds> sounds_;
    bool shutDown_ = false;
};

} // namespace velmora
