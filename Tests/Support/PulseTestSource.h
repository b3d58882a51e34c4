#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <vector>

namespace dantrel::test {

// One private capture source on the running PulseAudio server, loaded under
// a unique name for one test and unloaded again when the object goes away:
// a sine tone, silence, or a stereo input whose left channel is silent while
// its right channel carries a tone.
class PulseTestSource {
public:
    // A one-channel 48 kHz source that always plays a sine tone.
    static std::unique_ptr<PulseTestSource> sine(int frequency = 440);
    // A one-channel 48 kHz tone that flows like a microphone: in the
    // server's small fragments, from a stream's first moment. (The sine
    // source above renders two seconds at a time, so what a take shorter
    // than that holds depends on where its blocks fall: all of a block, a
    // piece of one, or nothing.) A null sink playing the tone, its monitor
    // as the source, kept flowing by a recording of its own.
    static std::unique_ptr<PulseTestSource> steadySine(int frequency = 440);
    // A one-channel 48 kHz source that delivers silence.
    static std::unique_ptr<PulseTestSource> silent();
    // A two-channel 48 kHz microphone: silence on the left, a 0.5-amplitude
    // 440 Hz tone on the right for about half a minute.
    static std::unique_ptr<PulseTestSource> stereoWithSilentLeft();

    ~PulseTestSource();
    PulseTestSource(const PulseTestSource&) = delete;
    PulseTestSource& operator=(const PulseTestSource&) = delete;

    // The source name (stable) and description (shown to users).
    const QString& name() const { return name_; }
    const QString& description() const { return description_; }
    // The server's index of the source right now.
    std::uint32_t index() const;

private:
    PulseTestSource() = default;
    void loadModule(const QStringList& arguments);

    QString name_;
    QString description_;
    // The null sink the stereo and steady sources hear.
    QString sinkName_;
    std::vector<QString> modules_;
    QTemporaryDir folder_;
    // What plays into that sink, or keeps the steady source flowing.
    std::unique_ptr<QProcess> player_;
};

} // namespace dantrel::test
