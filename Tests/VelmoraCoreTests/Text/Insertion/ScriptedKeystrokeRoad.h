#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoad.h"

#include <functional>
#include <vector>

namespace velmora::test {

// A keystroke road that does what the test says: offered or not, and an
// outcome for each send, given at once or, when answersLater is set, only
// once the test calls answer(). Records what it was asked to send.
class ScriptedKeystrokeRoad final : public KeystrokeRoad {
public:
    explicit ScriptedKeystrokeRoad(KeystrokeRoadKind kind, bool offered = true,
                                   Outcome outcome = Outcome::sent)
        : offered(offered), outcome(outcome), kind_(kind) {}

    bool offered;
    Outcome outcome;
    bool answersLater = false;
    std::vector<SyntheticKeystroke> sent;
    // Called at each send, before the answer (to note the time, the
    // clipboard).
    std::function<void(SyntheticKeystroke)> onSend;

    KeystrokeRoadKind kind() const override { return kind_; }
    bool isOffered() const override { return offered; }
    void send(SyntheticKeystroke keystroke, Completion done) override {
        sent.push_back(keystroke);
        if (onSend) {
            onSend(keystroke);
        }
        if (answersLater) {
            pending_ = std::move(done);
            return;
        }
        done(outcome);
    }

    bool isWaiting() const { return static_cast<bool>(pending_); }
    // Tells a send that waits something short of its answer
    // (awaitingUser); it still waits.
    void tell(Outcome interim) const { pending_(interim); }
    // Gives the answer of a send that waits.
    void answer(Outcome given) {
        Completion done = std::move(pending_);
        pending_ = nullptr;
        done(given);
    }

private:
    const KeystrokeRoadKind kind_;
    Completion pending_;
};

} // namespace velmora::test
