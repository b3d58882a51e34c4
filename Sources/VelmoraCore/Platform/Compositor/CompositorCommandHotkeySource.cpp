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
    down_.reset();
    return true;
}

void CompositorCommandHotkeySource::stop() {
    listener_ = nullptr;
    down_.reset();
}

void CompositorCommandHotkeySource::setChords(std::vector<GlobalHotkeyChord> /*chords*/) {}

void CompositorCommandHotkeySource::setSuspended(bool suspended) {
    suspended_ = suspended;
    if (suspended) {
        down_.reset();
    }
}

bool CompositorCommandHotkeySource::receive(HotkeyCommand command) {
    if (listener_ == nullptr || suspended_) {
        return false;
    }
    switch (command) {
    case HotkeyCommand::press:
        keyDown();
        break;
    case HotkeyCommand::release:
        keyUp();
        break;
    case HotkeyCommand::tap:
        keyDown();
        keyUp();
        break;
    }
    return true;
}

void CompositorCommandHotkeySource::keyDown() {
    const GlobalHotkeyChord chord = down_.value_or(recordingChord_());
    const bool isRepeat = down_.has_value();
    down_ = chord;
    listener_->keyDown({{chord.keyCode, chord.modifiers, isRepeat}, now_()});
}

void CompositorCommandHotkeySource::keyUp() {
    if (!down_) {
        return;
    }
    const GlobalHotkeyChord chord = *std::exchange(down_, std::nullopt);
    listener_->keyUp({{chord.keyCode, chord.modifiers, false}, now_()});
}

} // namespace velmora
