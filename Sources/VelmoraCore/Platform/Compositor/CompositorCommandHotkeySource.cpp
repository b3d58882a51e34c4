/*
 * Turns press, release and tap commands, which may arrive out of launch order, into keyDown and
 * keyUp calls on one listener. receive() refuses commands while stopped or suspended; pressed()
 * and released() settle the order using the held release and the latest release launch time, and
 * keyDown() and keyUp() report the result. Launch times are compared only with launch times, and
 * arrival times from now_ only with arrival times.
 */
#include "CompositorCommandHotkeySource.h"

namespace velmora {

CompositorCommandHotkeySource::CompositorCommandHotkeySource(RecordingChord recordingChord, Now now)
    : recordingChord_(std::move(recordingChord)), now_(now ? std::move(now) : Now([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    })) {}

HotkeySourceCapabilities CompositorCommandHotkeySource::capabilities() const {
    return {.canSwallowKey = true, .seesModifierAlone = true, .reportsRelease = true};
}

bool CompositorCommandHotkeySource::start(std::vector<GlobalHotkeyChord> /*chords*/,
                                          Listener& listener) {
    // The compositor's configuration names the chord; nothing to take here.
    listener_ = &listener;
    forgetKeyState();
    return true;
}

void CompositorCommandHotkeySource::stop() {
    listener_ = nullptr;
    forgetKeyState();
}

void CompositorCommandHotkeySource::setChords(std::vector<GlobalHotkeyChord> /*chords*/) {}

void CompositorCommandHotkeySource::setSuspended(bool suspended) {
    suspended_ = suspended;
    if (suspended) {
        forgetKeyState();
    }
}

bool CompositorCommandHotkeySource::receive(const LaunchedHotkeyCommand& command) {
    if (!takesCommands()) {
        return false;
    }
    switch (command.command) {
    case HotkeyCommand::press:
        pressed(command.launchedAt);
        break;
    case HotkeyCommand::release:
        released(command.launchedAt);
        break;
    case HotkeyCommand::tap:
        // Its release is its own: it never waits for another press.
        pressed(command.launchedAt);
        // Noted after pressed(), so that the tap's own press is not judged against it; an
        // earlier-launched press that arrives later then counts as already released.
        if (command.launchedAt) {
            noteRelease(*command.launchedAt);
        }
        keyUp(now_());
        break;
    }
    return true;
}

void CompositorCommandHotkeySource::pressed(LaunchTime launchedAt) {
    const std::chrono::milliseconds now = now_();
    // The exchange empties the held release whatever follows. No timer drops it; its age is
    // checked only here.
    if (const std::optional<HeldRelease> held = std::exchange(heldRelease_, std::nullopt)) {
        // A release launched at 120 ms and held at 1000 is joined by a press launched at 100 that
        // arrives at 1030: 30 is within 250 and 100 is not after 120, so both are reported at
        // 1030.
        const bool inWindow = now - held->heldAt <= releaseHoldWindow;
        if (inWindow && launchedAt && *launchedAt <= held->launchedAt) {
            // The press was launched first: both, in launch order.
            keyDown(now, launchedAt);
            keyUp(now);
            return;
        }
        // Otherwise the held release belonged to no press and is dropped.
    }
    if (launchedAt && lastReleaseLaunchedAt_ && *launchedAt < *lastReleaseLaunchedAt_) {
        // Its release came already: the key is up again.
        if (!down_) {
            keyDown(now, launchedAt);
            keyUp(now);
        }
        return;
    }
    keyDown(now, launchedAt);
}

void CompositorCommandHotkeySource::released(LaunchTime launchedAt) {
    if (launchedAt) {
        noteRelease(*launchedAt);
    }
    if (down_) {
        keyUp(now_());
        return;
    }
    // A release without a launch time cannot be ordered against a later press, so it is not held.
    if (launchedAt) {
        // Its press may still be on the way.
        heldRelease_ = HeldRelease{*launchedAt, now_()};
    }
}

void CompositorCommandHotkeySource::noteRelease(std::chrono::nanoseconds launchedAt) {
    // Releases can arrive out of order too: 200 followed by 150 leaves 200.
    if (!lastReleaseLaunchedAt_ || launchedAt > *lastReleaseLaunchedAt_) {
        lastReleaseLaunchedAt_ = launchedAt;
    }
}

bool CompositorCommandHotkeySource::isRepeat(std::chrono::milliseconds now,
                                             LaunchTime launchedAt) const {
    if (!down_) {
        return false;
    }
    if (launchedAt && down_->launchedAt) {
        // Launch times leave out delivery delay: presses launched 450 ms apart are a repeat even
        // if they arrive 600 ms apart.
        return *launchedAt - *down_->launchedAt < repeatWindow;
    }
    return now - down_->pressedAt < repeatWindow;
}

void CompositorCommandHotkeySource::keyDown(std::chrono::milliseconds now, LaunchTime launchedAt) {
    const bool repeat = isRepeat(now, launchedAt);
    // A repeat reuses the stored chord, so a changed recording hotkey does not alter a press in
    // progress.
    const GlobalHotkeyChord chord = repeat ? down_->chord : recordingChord_();
    // A repeat keeps the latest launch time of the press it repeats.
    const LaunchTime latestLaunch =
        repeat && (!launchedAt || (down_->launchedAt && *down_->launchedAt > *launchedAt))
            ? down_->launchedAt
            : launchedAt;
    down_ = DownChord{chord, now, latestLaunch};
    listener_->keyDown({{chord.keyCode, chord.modifiers, repeat}, now});
}

void CompositorCommandHotkeySource::keyUp(std::chrono::milliseconds now) {
    // This also covers a listener that stops the source from within keyDown: down_ is then empty,
    // and the null listener_ is not touched.
    if (!down_) {
        return;
    }
    const GlobalHotkeyChord chord = std::exchange(down_, std::nullopt)->chord;
    listener_->keyUp({{chord.keyCode, chord.modifiers, false}, now});
}

// Must not call the listener, since stop() has already cleared listener_ by then.
void CompositorCommandHotkeySource::forgetKeyState() {
    down_.reset();
    heldRelease_.reset();
    lastReleaseLaunchedAt_.reset();
}

} // namespace velmora
