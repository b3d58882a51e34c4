#pragma once

#include "PulseCaptureAccessProbe.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class PulseHardwareMonitor;

// The questions of PulseCaptureAccessProbe, asked over one connection that
// stays open, for a caller that asks again and again (the permission poll).
// The server tells this connection when a source is added or removed or the
// default source changes; until then the last answers stand, so a repeated
// question costs the server nothing:
// - the microphone is opened again only after such a change, or while the
//   last attempt did not open it;
// - the sources are listed again only after such a change.
// A kept answer stands only once the server has answered one small question
// (its default source's name): a frozen server tells of no change and keeps
// the connection, so without it the last answer would stand for ever.
// A connection the server dropped is noticed at the next question and made
// anew; while there is no server every question tries to connect once. A
// server that let a wait run out (it froze) is not asked again for
// `silentServerPause`: the questions answer "no server" at once meanwhile,
// so the poll's questions and a start's check wait on it once between them.
// Use from one thread.
class PulseCaptureAccessWatch final : public CaptureAccessWatch {
public:
    static constexpr std::chrono::seconds silentServerPause{5};

    PulseCaptureAccessWatch();
    ~PulseCaptureAccessWatch() override;
    PulseCaptureAccessWatch(const PulseCaptureAccessWatch&) = delete;
    PulseCaptureAccessWatch& operator=(const PulseCaptureAccessWatch&) = delete;

    // Whether a record stream on the default source opens.
    PulseCaptureAccessProbe::Outcome defaultSourceOutcome() override;
    // Whether the server lists a monitor source.
    bool hasMonitorSource() override;

private:
    // Nothing when connected; otherwise how the failed connection reads.
    std::optional<PulseCaptureAccessProbe::Outcome> connect();
    void forgetAnswersAfterAChange();
    // Nothing when no answer is kept or the server still answers; otherwise
    // how the silence reads, the connection dropped.
    std::optional<PulseCaptureAccessProbe::Outcome> confirmAnswering();
    // Notes a question that failed after `started`: one that waited the
    // whole reply limit found the server silent.
    void noteFailure(std::chrono::steady_clock::time_point started);

    // Set on the sound server's thread when its sources change.
    const std::shared_ptr<std::atomic<bool>> changed_;
    std::unique_ptr<PulseHardwareMonitor> monitor_;
    std::optional<PulseCaptureAccessProbe::Outcome> microphone_;
    std::optional<bool> monitorSource_;
    std::chrono::steady_clock::time_point silentUntil_{};
};

} // namespace velmora
