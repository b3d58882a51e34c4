#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoad.h"
#include "VelmoraCore/Contracts/Insertion/KeystrokeRoadKind.h"
#include "VelmoraCore/Contracts/Insertion/SyntheticKeystroke.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// Sends each keystroke through the first of the desktop's keystroke roads
// that is offered and works. The composition root gives the roads in the
// order to try them; a road the desktop does not offer, or whose send comes
// back unavailable or failed, hands over to the next; a refusal ends the
// attempt (the user said no: the text stays on the clipboard, and no other
// road types it in anyway), and so does a keystroke its road sent without
// seeing it arrive (another road could type the text twice). A road waiting for the user to answer
// the desktop's dialog is told on before the keystroke settles.
//
// Whether the focused window is an X11 window is an input of each send: X11
// keystrokes (XTest) then go first, whatever the given order; for a native
// Wayland window they are left out, since the X server would take them and
// hand them to no window.
//
// Logs under com.dantrel.KeystrokeRoads once each time the outcome changes
// (another road, or none), not at every keystroke. Main thread only.
class KeystrokeRoadChooser {
public:
    // What became of one keystroke.
    struct Delivery {
        enum class Result {
            // A road handed the key events to the display server.
            sent,
            // No road was offered, or every one that was failed.
            noRoad,
            // A road was refused by the desktop or the user.
            refused,
            // A road sent the key events, but saw the focused window lose
            // the focus meanwhile: they may have reached no window.
            unconfirmed,
            // Not settled yet: the road waits for the user to answer the
            // desktop's dialog; the final delivery follows.
            awaitingUser,
        };
        Result result = Result::noRoad;
        // The road that carried the keystroke (sent, unconfirmed), was
        // refused or waits;
        // for noRoad the last road that failed, none when none did.
        std::optional<KeystrokeRoadKind> road;

        bool operator==(const Delivery&) const = default;
    };
    using Completion = std::function<void(const Delivery&)>;

    explicit KeystrokeRoadChooser(std::vector<std::shared_ptr<KeystrokeRoad>> roads);
    ~KeystrokeRoadChooser();
    KeystrokeRoadChooser(const KeystrokeRoadChooser&) = delete;
    KeystrokeRoadChooser& operator=(const KeystrokeRoadChooser&) = delete;

    // Sends the keystroke and calls done exactly once with a settled
    // delivery, possibly during the call; a road that has to ask the desktop
    // first calls it later, after at most one awaitingUser. An
    // attempt still running when the chooser goes on to the end with the
    // roads it started with.
    void send(SyntheticKeystroke keystroke, bool focusedWindowIsX11, Completion done);

    // The roads a send tries, in order, before asking whether each is
    // offered.
    std::vector<KeystrokeRoadKind> order(bool focusedWindowIsX11) const;

private:
    struct Attempt;
    struct LogState;

    std::vector<std::shared_ptr<KeystrokeRoad>> roadsFor(bool focusedWindowIsX11) const;

    const std::vector<std::shared_ptr<KeystrokeRoad>> roads_;
    const std::shared_ptr<LogState> logState_;
};

} // namespace velmora
