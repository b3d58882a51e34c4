#pragma once

#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"

#include <QtGlobal>

#include <chrono>
#include <functional>

namespace velmora {

// One use of an input device: choose the device, read the format it
// delivers, tap its buffers, start and stop. An engine is made for one
// capture and thrown away after it; it is used from one thread, while the
// tap runs on the sound system's thread.
class AudioInputEngine {
public:
    struct Format {
        double sampleRate = 0.0;
        int channelCount = 0;

        bool operator==(const Format&) const = default;
    };

    // Called on the sound system's thread with each buffer; must not block.
    using TapHandler = std::function<void(const AudioPCMBuffer&)>;
    // Why a running input stopped being usable without being asked to.
    enum class Interruption {
        // The device went away, the sound system moved the recording
        // elsewhere, suspended the device or dropped the recording.
        inputLost,
        // The sound server itself ended, or stopped answering.
        soundServerLost,
    };
    // Called on the sound system's thread, at most once per start, when the
    // running input stops being usable without being asked to. Must not
    // block.
    using InterruptionHandler = std::function<void(Interruption)>;

    AudioInputEngine() = default;
    virtual ~AudioInputEngine() = default;
    AudioInputEngine(const AudioInputEngine&) = delete;
    AudioInputEngine& operator=(const AudioInputEngine&) = delete;

    // Records from the device with this number instead of the system's
    // default input. Returns 0, or the sound system's error code when the
    // device cannot be chosen (the engine then keeps its previous input).
    virtual int setInputDevice(quint32 deviceNumber) = 0;
    // The format of the chosen input; a sample rate or channel count of 0
    // means there is no input to record.
    virtual Format inputFormat() const = 0;
    // Delivers the input in buffers of bufferFrames frames in its own format
    // once started. One tap at a time.
    virtual void installTap(int bufferFrames, TapHandler handler) = 0;
    // No tap call happens after this returns.
    virtual void removeTap() = 0;
    // The moment a capture stops, without waiting: what the input captures
    // from now on is not the capture's. Engines that deliver at once need not
    // know.
    virtual void markStop() {}
    // removeTap() once the tap has had everything the input captured up to
    // the stop (markStop(), else this call), which the sound system may still
    // hold (a busy machine delivers late, in large blocks), and the buffer it
    // was filling, however short; waits at most `limit` for it. No tap call
    // happens after this returns. Engines that deliver at once only remove
    // the tap.
    virtual void removeTapAfterCapturedAudio(std::chrono::milliseconds /*limit*/) { removeTap(); }
    // Throws PlatformError when the input cannot be opened.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Set before start(); applies to every later start. Engines that cannot
    // tell never call it.
    virtual void setInterruptionHandler(InterruptionHandler /*handler*/) {}
    // Whether a start failure with this sound-server error code means the
    // source itself could not be opened: it is gone, busy, in a bad state or
    // its device failed.
    virtual bool isUnopenableSourceError(int soundServerErrorCode) const = 0;
    // False when the engine found no sound server to record through (then it
    // has no input either). Engines without a server of their own keep true.
    virtual bool reachedSoundServer() const { return true; }
};

} // namespace velmora
