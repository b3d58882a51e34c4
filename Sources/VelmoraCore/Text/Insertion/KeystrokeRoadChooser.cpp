/*
 * Carries a keystroke through an ordered list of roads until one settles it. Each send creates an
 * Attempt that owns its roads and completion and lives on in the callback given to the current
 * road, so it depends neither on the caller nor on the chooser. Failed and unavailable outcomes
 * move on to the next road, awaitingUser reports without settling, and the others finish the
 * attempt. The attempts share one LogState, which logs only when the settled delivery differs from
 * the previous one.
 */
#include "KeystrokeRoadChooser.h"

#include <QLoggingCategory>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(roadsLog, "com.dantrel.KeystrokeRoads")

using Delivery = KeystrokeRoadChooser::Delivery;

// The road is dereferenced for sent, refused and unconfirmed, which therefore must carry one;
// noRoad may come without. A waiting delivery is not noted, as only finish calls note.
void log(const Delivery& delivery) {
    switch (delivery.result) {
    case Delivery::Result::sent:
        qCInfo(roadsLog).noquote()
            << "Keystrokes reach the focused window through" << keystrokeRoadTitle(*delivery.road);
        return;
    case Delivery::Result::noRoad:
        qCWarning(roadsLog, "No keystroke road reaches the focused window; pasted text stays on "
                            "the clipboard");
        return;
    case Delivery::Result::refused:
        qCWarning(roadsLog).noquote() << keystrokeRoadTitle(*delivery.road)
                                      << "was refused; pasted text stays on the clipboard";
        return;
    case Delivery::Result::unconfirmed:
        qCWarning(roadsLog).noquote()
            << "Keystrokes through" << keystrokeRoadTitle(*delivery.road)
            << "may have missed the focused window; pasted text stays on the clipboard";
        return;
    case Delivery::Result::awaitingUser:
        return;
    }
}

} // namespace

// What the last delivery was, shared with the attempts so one that ends
// after the chooser still counts.
struct KeystrokeRoadChooser::LogState {
    // Empty at first, so the first settled delivery is logged. The road is part of the comparison:
    // noRoad after a different failed road logs again.
    std::optional<Delivery> last;

    void note(const Delivery& delivery) {
        if (last != delivery) {
            last = delivery;
            log(delivery);
        }
    }
};

// One keystroke on its way through the roads, kept alive by the completion
// the current road holds.
struct KeystrokeRoadChooser::Attempt : std::enable_shared_from_this<Attempt> {
    std::vector<std::shared_ptr<KeystrokeRoad>> roads;
    // Index of the first road not yet tried. It only grows, so an attempt uses a road at most
    // once.
    std::size_t next = 0;
    SyntheticKeystroke keystroke = SyntheticKeystroke::controlV;
    Completion done;
    std::shared_ptr<LogState> logState;
    std::optional<KeystrokeRoadKind> lastFailed;

    void tryNext() {
        // Asked when the road's turn comes, not when the attempt starts, since an earlier road may
        // have taken a while to answer.
        while (next < roads.size() && !roads[next]->isOffered()) {
            ++next;
        }
        if (next == roads.size()) {
            finish({Delivery::Result::noRoad, lastFailed});
            return;
        }
        // The index moves on before the send, because the callback may run inside it and call
        // tryNext, which would otherwise pick the same road again.
        const std::shared_ptr<KeystrokeRoad> road = roads[next++];
        road->send(keystroke, [self = shared_from_this(),
                               kind = road->kind()](KeystrokeRoad::Outcome outcome) {
            switch (outcome) {
            case KeystrokeRoad::Outcome::sent:
                self->finish({Delivery::Result::sent, kind});
                return;
            case KeystrokeRoad::Outcome::refused:
                self->finish({Delivery::Result::refused, kind});
                return;
            case KeystrokeRoad::Outcome::unconfirmed:
                self->finish({Delivery::Result::unconfirmed, kind});
                return;
            case KeystrokeRoad::Outcome::failed:
                // Only a failure is remembered, not unavailability: if the first road fails and
                // the second is unavailable, the attempt ends as noRoad naming the first.
                self->lastFailed = kind;
                self->tryNext();
                return;
            case KeystrokeRoad::Outcome::unavailable:
                self->tryNext();
                return;
            case KeystrokeRoad::Outcome::awaitingUser:
                // A copy: the completion may start the next keystroke.
                if (const Completion completion = self->done) {
                    // The completion stays in place, because the settled delivery is still to come
                    // through it.
                    completion({Delivery::Result::awaitingUser, kind});
                }
                return;
            }
        });
    }

    // Logs before calling back, so a keystroke started by the completion is logged after this one.
    // Emptying done also means a late awaitingUser is no longer passed on.
    void finish(const Delivery& delivery) {
        logState->note(delivery);
        // The completion may start the next keystroke: hand it over first.
        const Completion completion = std::exchange(done, nullptr);
        completion(delivery);
    }
};

KeystrokeRoadChooser::KeystrokeRoadChooser(std::vector<std::shared_ptr<KeystrokeRoad>> roads)
    : roads_(std::move(roads)), logState_(std::make_shared<LogState>()) {}

KeystrokeRoadChooser::~KeystrokeRoadChooser() = default;

void KeystrokeRoadChooser::send(SyntheticKeystroke keystroke, bool focusedWindowIsX11,
                                Completion done) {
    const auto attempt = std::make_shared<Attempt>();
    // The attempt gets its own list of shared pointers, which keeps the roads alive if the chooser
    // goes away.
    attempt->roads = roadsFor(focusedWindowIsX11);
    attempt->keystroke = keystroke;
    attempt->done = std::move(done);
    attempt->logState = logState_;
    attempt->tryNext();
}

// Uses the same list as send, so the two cannot disagree on the order.
std::vector<KeystrokeRoadKind> KeystrokeRoadChooser::order(bool focusedWindowIsX11) const {
    std::vector<KeystrokeRoadKind> kinds;
    for (const std::shared_ptr<KeystrokeRoad>& road : roadsFor(focusedWindowIsX11)) {
        kinds.push_back(road->kind());
    }
    return kinds;
}

// Two passes keep the given order within each group. Given A, X11, B, an X11 window yields X11, A,
// B and a native Wayland window A, B.
std::vector<std::shared_ptr<KeystrokeRoad>>
KeystrokeRoadChooser::roadsFor(bool focusedWindowIsX11) const {
    std::vector<std::shared_ptr<KeystrokeRoad>> ordered;
    if (focusedWindowIsX11) {
        for (const std::shared_ptr<KeystrokeRoad>& road : roads_) {
            if (road->kind() == KeystrokeRoadKind::x11Keystrokes) {
                ordered.push_back(road);
            }
        }
    }
    for (const std::shared_ptr<KeystrokeRoad>& road : roads_) {
        if (road->kind() != KeystrokeRoadKind::x11Keystrokes) {
            ordered.push_back(road);
        }
    }
    return ordered;
}

} // namespace velmora
