#pragma once

#include "VelmoraCore/Contracts/Audio/AudioInputEngine.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace velmora::test {

// An input device the test plays: engines made by makeEngine() record from
// it, and the test hands buffers to whichever engine is running, on the
// test's own thread, as the sound server's thread would. A start can be made
// to fail, per chosen device.
class ScriptedInputHardware : public std::enable_shared_from_this<ScriptedInputHardware> {
public:
    AudioInputEngine::Format format{48000.0, 1};
    // Throws for the device a start records from (none: the system default).
    std::function<void(std::optional<quint32> device)> failStart;
    // What setInputDevice answers.
    int setInputDeviceStatus = 0;
    // The sound-server codes of a start failure that mean the source cannot
    // be opened: 5 is the server's "No such entity".
    std::set<int> unopenableSourceErrors{5};
    // False: the engines find no sound server (and, like the real ones, no
    // input).
    bool serverAnswers = true;

    // Devices each start recorded from, in order.
    std::vector<std::optional<quint32>> startedDevices;
    int enginesMade = 0;

    std::function<std::unique_ptr<AudioInputEngine>()> makeEngine() {
        return [hardware = shared_from_this()] {
            ++hardware->enginesMade;
            return std::make_unique<Engine>(hardware);
        };
    }

    bool isRunning() const { return running_ != nullptr; }

    // Delivers a buffer to the running engine's tap; nothing when none runs.
    void deliver(const AudioPCMBuffer& buffer) const {
        if (running_ && running_->tap_) {
            running_->tap_(buffer);
        }
    }

    // As if the device (or the whole sound server) went away under the
    // latest engine, running or not.
    void interrupt(
        AudioInputEngine::Interruption lost = AudioInputEngine::Interruption::inputLost) const {
        if (latest_ && latest_->interruption_) {
            latest_->interruption_(lost);
        }
    }

private:
    class Engine final : public AudioInputEngine {
    public:
        explicit Engine(std::shared_ptr<ScriptedInputHardware> hardware)
            : hardware_(std::move(hardware)) {
            hardware_->latest_ = this;
        }
        ~Engine() override {
            stop();
            if (hardware_->latest_ == this) {
                hardware_->latest_ = nullptr;
            }
        }

        int setInputDevice(quint32 deviceNumber) override {
            if (hardware_->setInputDeviceStatus == 0) {
                device_ = deviceNumber;
            }
            return hardware_->setInputDeviceStatus;
        }
        Format inputFormat() const override { return hardware_->format; }
        void installTap(int, TapHandler handler) override { tap_ = std::move(handler); }
        void removeTap() override {
            stop();
            tap_ = {};
        }
        void start() override {
            if (hardware_->failStart) {
                hardware_->failStart(device_);
            }
            hardware_->startedDevices.push_back(device_);
            hardware_->running_ = this;
        }
        void stop() override {
            if (hardware_->running_ == this) {
                hardware_->running_ = nullptr;
            }
        }
        void setInterruptionHandler(InterruptionHandler handler) override {
            interruption_ = std::move(handler);
        }
        bool isUnopenableSourceError(int soundServerErrorCode) const override {
            return hardware_->unopenableSourceErrors.contains(soundServerErrorCode);
        }
        bool reachedSoundServer() const override { return hardware_->serverAnswers; }

    private:
        friend class ScriptedInputHardware;
        std::shared_ptr<ScriptedInputHardware> hardware_;
        std::optional<quint32> device_;
        TapHandler tap_;
        InterruptionHandler interruption_;
    };

    const Engine* running_ = nullptr;
    const Engine* latest_ = nullptr;
};

} // namespace velmora::test
