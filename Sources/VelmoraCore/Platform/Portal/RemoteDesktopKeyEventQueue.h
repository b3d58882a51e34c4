#pragma once

#include "DesktopPortalPeer.h"
#include "KeysymChord.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

// Hands key events to a RemoteDesktop session one at a time: each
// NotifyKeyboardKeysym is sent once the portal answered the one before.
// The frontend handles its calls on threads of its own, so calls sent
// together may reach the desktop in another order; a chord must not.
//
// Kept by shared pointer: the calls in flight hold it, so every keystroke
// queued is answered even when its session goes first (the portal then
// refuses the rest). A failed event does not stop its keystroke: the keys
// after it are still sent, so no key stays held. Main thread only.
class RemoteDesktopKeyEventQueue final
    : public std::enable_shared_from_this<RemoteDesktopKeyEventQueue> {
public:
    using Completion = std::function<void(bool allTaken)>;

    static std::shared_ptr<RemoteDesktopKeyEventQueue> create(DesktopPortalPeer portal,
                                                              QString sessionPath);

    // Sends the events after those queued before, and calls `done` once,
    // from the event loop, with whether the portal took every one.
    void enqueue(std::vector<KeysymChord::KeyEvent> events, Completion done);

private:
    struct Keystroke {
        std::vector<KeysymChord::KeyEvent> events;
        Completion done;
        std::size_t sent = 0;
        bool allTaken = true;
    };

    RemoteDesktopKeyEventQueue(DesktopPortalPeer portal, QString sessionPath);
    void sendNext();
    void handleAnswer(bool taken);

    DesktopPortalPeer portal_;
    QString sessionPath_;
    std::deque<Keystroke> keystrokes_;
    bool awaitingAnswer_ = false;
};

} // namespace velmora
