#pragma once

#include <QString>

#include <vector>

namespace dantrel::test {

// A private pair of sound devices for one test: a null sink and a microphone
// that hears whatever is played into it. Loaded on the running PulseAudio
// server under unique names and unloaded again when the object goes away, so
// tests running side by side never hear each other.
class PulseTestDevices {
public:
    PulseTestDevices();
    ~PulseTestDevices();
    PulseTestDevices(const PulseTestDevices&) = delete;
    PulseTestDevices& operator=(const PulseTestDevices&) = delete;

    const QString& sinkName() const { return sinkName_; }
    const QString& microphoneName() const { return microphoneName_; }

    // Plays a sound file into the sink and waits until it has been played.
    void play(const QString& soundFile) const;

    // Takes both devices away, as pulling out a USB microphone does.
    void unplug();
    // Brings them back under the same names; the server gives them new
    // indexes. Harmless when they are plugged in.
    void plugIn();

private:
    QString sinkName_;
    QString microphoneName_;
    std::vector<QString> modules_;
};

} // namespace dantrel::test
