#pragma once

#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackend.h"

#include <QList>

#include <coroutine>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmora::test {

// A capture backend that follows a script: its availability, an error to
// throw from start or stop, and a gate that holds start or stop until the
// test opens it. Records every call.
class ScriptedLiveCaptureBackend final : public MeetingLiveCaptureBackend {
public:
    // Holds the awaiting coroutine until open() is called.
    class Gate {
    public:
        struct Awaiter {
            Gate& gate;
            bool await_ready() const noexcept { return gate.open_; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { gate.waiter_ = waiter; }
            void await_resume() const noexcept {}
        };
        Awaiter wait() { return Awaiter{*this}; }
        bool isHolding() const { return bool(waiter_); }
        void open() {
            open_ = true;
            if (const std::coroutine_handle<> waiter = std::exchange(waiter_, {})) {
                waiter.resume();
            }
        }

    private:
        bool open_ = false;
        std::coroutine_handle<> waiter_;
    };

    MeetingLiveCaptureBackendAvailability availabilityValue =
        MeetingLiveCaptureBackendAvailability::available();
    std::optional<std::string> startFailure;
    std::optional<std::string> stopFailure;
    std::optional<Gate> startGate;
    std::optional<Gate> stopGate;
    // Runs when a start arrives, before any gate (writes the tracks, say).
    std::function<void(const MeetingLiveCaptureRequest&)> onStart;
    // What levels() answers.
    MeetingLiveCaptureLevels levelsValue;

    QList<MeetingLiveCaptureRequest> starts;
    int stops = 0;

    MeetingLiveCaptureBackendAvailability availability() const override {
        return availabilityValue;
    }

    QCoro::Task<> startCapture(MeetingLiveCaptureRequest request) override {
        starts.append(request);
        if (onStart) {
            onStart(request);
        }
        if (startGate) {
            Gate::Awaiter waiting = startGate->wait();
            co_await waiting;
        }
        if (startFailure) {
            throw std::runtime_error(*startFailure);
        }
    }

    MeetingLiveCaptureLevels levels() const override { return levelsValue; }

    QCoro::Task<> stopCapture() override {
        ++stops;
        if (stopGate) {
            Gate::Awaiter waiting = stopGate->wait();
            co_await waiting;
        }
        if (stopFailure) {
            throw std::runtime_error(*stopFailure);
        }
    }
};

} // namespace velmora::test
