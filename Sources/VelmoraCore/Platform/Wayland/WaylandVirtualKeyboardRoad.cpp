/*
 * Sends a keystroke as key events through a virtual keyboard on the Wayland seat and reports an
 * outcome. send() checks the connection and the keymap, gets the keyboard from currentKeyboard(),
 * and queues a PendingSend. The keys go out through sendKeys(), at once or after the keymap's
 * confirmation, and finish() closes the entry. pending_ owns the waiting entries while callbacks
 * hold weak references, so whichever comes first, answer or time limit, settles a keystroke and
 * the later one finds nothing.
 */
#include "WaylandVirtualKeyboardRoad.h"

#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"
#include "WaylandActiveToplevelReader.h"
#include "WaylandConnection.h"
#include "WaylandVirtualKeyboard.h"

#include <virtual-keyboard-unstable-v1-client-protocol.h>

namespace velmora {

// One keystroke waiting for the compositor to take its keymap or its keys.
struct WaylandVirtualKeyboardRoad::PendingSend {
    QList<WaylandKeyEvent> events;
    Completion done;
    DelayedMainActorTask::Handle timeLimit;
};

WaylandVirtualKeyboardRoad::WaylandVirtualKeyboardRoad(
    std::shared_ptr<WaylandConnection> connection, ContinuousClock& clock,
    const QLoggingCategory& log, WaylandKeymap keymap,
    std::shared_ptr<const WaylandActiveToplevelReader> focus)
    : connection_(std::move(connection))
    , clock_(clock)
    , log_(log)
    , keymap_(std::move(keymap))
    , focus_(std::move(focus)) {
    joinSeat();
}

// Defaulted here and not in the header, where WaylandVirtualKeyboard and PendingSend are
// incomplete types that the owning pointers could not destroy.
WaylandVirtualKeyboardRoad::~WaylandVirtualKeyboardRoad() = default;

bool WaylandVirtualKeyboardRoad::isOffered() const {
    return connection_->hasSeat() &&
           connection_->offers(QLatin1StringView(zwp_virtual_keyboard_manager_v1_interface.name));
}

void WaylandVirtualKeyboardRoad::send(SyntheticKeystroke keystroke, Completion done) {
    // Tested before isOffered(), so that a lost connection is reported as failed, with a logged
    // reason, and not as unavailable.
    if (connection_->state() == WaylandConnection::State::dropped) {
        fail(std::move(done), QStringLiteral("the compositor connection is gone"));
        return;
    }
    if (!isOffered()) {
        done(Outcome::unavailable);
        return;
    }
    // Worked out before the keyboard is asked for, so a keystroke the keymap cannot express adds
    // nothing to the seat.
    QList<WaylandKeyEvent> events = keymap_.eventsFor(keystroke);
    if (events.isEmpty()) {
        fail(std::move(done), QStringLiteral("the keymap lacks a key of the keystroke"));
        return;
    }
    if (currentKeyboard() == nullptr) {
        fail(std::move(done), QStringLiteral("no keyboard could be added to the seat"));
        return;
    }
    auto pending = std::make_shared<PendingSend>();
    pending->events = std::move(events);
    pending->done = std::move(done);
    const std::weak_ptr<PendingSend> waiting = pending;
    pending->timeLimit =
        DelayedMainActorTask::schedule(clock_, confirmationTimeLimit, [this, waiting] {
            finish(waiting, Outcome::failed,
                   QStringLiteral("the compositor did not answer in time"));
        });
    // Hands the last strong reference in this method to the list; from here on the entry is
    // reached through waiting.
    pending_.push_back(std::move(pending));
    if (keymapTaken_) {
        sendKeys(waiting);
        return;
    }
    // Answered after the keymap's own confirmation, asked for when the
    // keyboard was added.
    const quint64 generation = keyboardGeneration_;
    connection_->whenProcessed([this, waiting, generation](bool processed) {
        // Comes before any use of this: when the road is destroyed its pending_ list goes too, and
        // the expired entry is the sign of that.
        if (waiting.expired()) {
            return;
        }
        // A send begun on generation 3 fails if the connection is at 4 when the answer comes,
        // because keymapTaken_ would then say nothing about the keyboard it was meant for.
        if (!processed || generation != connection_->generation() || !keymapTaken_) {
            finish(waiting, Outcome::failed,
                   QStringLiteral("the compositor connection ended before it took the keymap"));
            return;
        }
        sendKeys(waiting);
    });
}

void WaylandVirtualKeyboardRoad::joinSeat() {
    // A keymap with none of the keystrokes' keys never joins the seat.
    if (isOffered() && !keymap_.keystrokes.empty()) {
        currentKeyboard();
    }
}

WaylandVirtualKeyboard* WaylandVirtualKeyboardRoad::currentKeyboard() {
    // A keyboard belongs to the connection it was created on, so after a reconnect the old one is
    // replaced even though the pointer is still set.
    if (keyboard_ && keyboardGeneration_ == connection_->generation()) {
        return keyboard_.get();
    }
    keyboard_ = WaylandVirtualKeyboard::create(*connection_, keymap_.text);
    // Recorded even when creation failed; keyboard_ is null then, so the next call gets past the
    // check above and tries again.
    keyboardGeneration_ = connection_->generation();
    keymapTaken_ = false;
    if (!keyboard_) {
        return nullptr;
    }
    // A keymap the compositor refuses ends the connection instead.
    const std::weak_ptr<bool> alive = alive_;
    const quint64 generation = keyboardGeneration_;
    connection_->whenProcessed([this, alive, generation](bool processed) {
        // alive is tested first because the road may be gone. The generation test keeps a late
        // answer for keyboard 2 from marking the keymap of keyboard 3 as taken.
        if (!alive.expired() && processed && generation == keyboardGeneration_) {
            keymapTaken_ = true;
        }
    });
    return keyboard_.get();
}

void WaylandVirtualKeyboardRoad::sendKeys(const std::weak_ptr<PendingSend>& send) {
    const std::shared_ptr<PendingSend> pending = send.lock();
    if (!pending) {
        return;
    }
    // Read before the keys go out, so that a focus change while the compositor handles them shows
    // up as a different count.
    const std::optional<quint64> activationBefore =
        focus_ ? focus_->activationChanges() : std::nullopt;
    keyboard_->send(pending->events);
    if (!connection_->flush()) {
        finish(send, Outcome::failed, QStringLiteral("the key events could not be sent"));
        return;
    }
    connection_->whenProcessed([this, send, activationBefore](bool processed) {
        if (send.expired()) {
            return;
        }
        if (!processed) {
            finish(send, Outcome::failed, QStringLiteral("the compositor connection ended"));
            return;
        }
        // With no earlier count there is nothing to compare, and the short circuit also avoids a
        // null focus_. A count of 5 before and 6 after gives unconfirmed, as does a count that can
        // no longer be read.
        const bool focusKept = !activationBefore || focus_->activationChanges() == activationBefore;
        finish(send, focusKept ? Outcome::sent : Outcome::unconfirmed,
               QStringLiteral("the active window changed while the keys went out"));
    });
}

void WaylandVirtualKeyboardRoad::fail(Completion done, const QString& reason) {
    qCWarning(log_).noquote() << QStringLiteral("A keystroke through the Wayland virtual keyboard "
                                                "failed: %1")
                                     .arg(reason);
    done(Outcome::failed);
}

void WaylandVirtualKeyboardRoad::finish(const std::weak_ptr<PendingSend>& send, Outcome outcome,
                                        const QString& reason) {
    const std::shared_ptr<PendingSend> pending = send.lock();
    if (!pending) {
        return;
    }
    // The local reference keeps the entry alive after its removal. The completion runs last, once
    // the entry is off the list and its timer cancelled, so a callback that sends another
    // keystroke meets settled state.
    pending_.remove(pending);
    pending->timeLimit.cancel();
    Completion done = std::move(pending->done);
    switch (outcome) {
    case Outcome::failed:
        fail(std::move(done), reason);
        return;
    case Outcome::unconfirmed:
        qCWarning(log_).noquote()
            << QStringLiteral("A keystroke through the Wayland virtual keyboard may have missed "
                              "its window: %1")
                   .arg(reason);
        break;
    case Outcome::sent:
    case Outcome::unavailable:
    case Outcome::refused:
    case Outcome::awaitingUser:
        break;
    }
    done(outcome);
}

} // namespace velmora
