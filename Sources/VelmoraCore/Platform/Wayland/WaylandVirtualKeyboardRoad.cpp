#include "WaylandVirtualKeyboardRoad.h"

#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"
#include "WaylandConnection.h"
#include "WaylandVirtualKeyboard.h"

#include <virtual-keyboard-unstable-v1-client-protocol.h>

namespace velmora {

// One keystroke waiting for the compositor to confirm it.
struct WaylandVirtualKeyboardRoad::PendingSend {
    Completion done;
    DelayedMainActorTask::Handle timeLimit;
};

WaylandVirtualKeyboardRoad::WaylandVirtualKeyboardRoad(
    std::shared_ptr<WaylandConnection> connection, ContinuousClock& clock,
    const QLoggingCategory& log, WaylandKeymap keymap)
    : connection_(std::move(connection)), clock_(clock), log_(log), keymap_(std::move(keymap)) {}

WaylandVirtualKeyboardRoad::~WaylandVirtualKeyboardRoad() = default;

bool WaylandVirtualKeyboardRoad::isOffered() const {
    return connection_->hasSeat() &&
           connection_->offers(QLatin1StringView(zwp_virtual_keyboard_manager_v1_interface.name));
}

void WaylandVirtualKeyboardRoad::send(SyntheticKeystroke keystroke, Completion done) {
    if (connection_->state() == WaylandConnection::State::dropped) {
        fail(std::move(done), QStringLiteral("the compositor connection is gone"));
        return;
    }
    if (!isOffered()) {
        done(Outcome::unavailable);
        return;
    }
    const QList<WaylandKeyEvent> events = keymap_.eventsFor(keystroke);
    if (events.isEmpty()) {
        fail(std::move(done), QStringLiteral("the keymap lacks a key of the keystroke"));
        return;
    }
    WaylandVirtualKeyboard* const keyboard = currentKeyboard();
    if (keyboard == nullptr) {
        fail(std::move(done), QStringLiteral("no keyboard could be added to the seat"));
        return;
    }
    keyboard->send(events);
    if (!connection_->flush()) {
        fail(std::move(done), QStringLiteral("the key events could not be sent"));
        return;
    }
    auto pending = std::make_shared<PendingSend>();
    pending->done = std::move(done);
    const std::weak_ptr<PendingSend> waiting = pending;
    pending->timeLimit =
        DelayedMainActorTask::schedule(clock_, confirmationTimeLimit, [this, waiting] {
            finish(waiting, Outcome::failed,
                   QStringLiteral("the compositor did not answer in time"));
        });
    pending_.push_back(std::move(pending));
    connection_->whenProcessed([this, waiting](bool processed) {
        finish(waiting, processed ? Outcome::sent : Outcome::failed,
               QStringLiteral("the compositor connection ended"));
    });
}

WaylandVirtualKeyboard* WaylandVirtualKeyboardRoad::currentKeyboard() {
    if (!keyboard_ || keyboardGeneration_ != connection_->generation()) {
        keyboard_ = WaylandVirtualKeyboard::create(*connection_, keymap_.text);
        keyboardGeneration_ = connection_->generation();
    }
    return keyboard_.get();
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
    pending_.remove(pending);
    pending->timeLimit.cancel();
    Completion done = std::move(pending->done);
    if (outcome == Outcome::failed) {
        fail(std::move(done), reason);
        return;
    }
    done(outcome);
}

} // namespace velmora
