/*
 * Feeds keystrokes to a RemoteDesktop session, driven by the portal's answers. enqueue() starts
 * sendNext() when no answer is awaited; each answer reaches handleAnswer(), which records it and
 * calls sendNext() again. The front of the deque is the keystroke in progress, and its `sent`
 * index tells which event comes next.
 */
#include "RemoteDesktopKeyEventQueue.h"

#include "DesktopPortalNames.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include <cstdint>
#include <utility>

namespace velmora {

std::shared_ptr<RemoteDesktopKeyEventQueue>
RemoteDesktopKeyEventQueue::create(DesktopPortalPeer portal, QString sessionPath) {
    // The constructor is private, which rules out std::make_shared, and shared_from_this() needs
    // an owning shared pointer to exist.
    return std::shared_ptr<RemoteDesktopKeyEventQueue>(
        new RemoteDesktopKeyEventQueue(std::move(portal), std::move(sessionPath)));
}

RemoteDesktopKeyEventQueue::RemoteDesktopKeyEventQueue(DesktopPortalPeer portal,
                                                       QString sessionPath)
    : portal_(std::move(portal)), sessionPath_(std::move(sessionPath)) {}

void RemoteDesktopKeyEventQueue::enqueue(std::vector<KeysymChord::KeyEvent> events,
                                         Completion done) {
    keystrokes_.push_back({std::move(events), std::move(done)});
    if (!awaitingAnswer_) {
        sendNext();
    }
}

void RemoteDesktopKeyEventQueue::sendNext() {
    // A keystroke is finished here only after its last answer: Control+V has four events, so the
    // fourth send brings `sent` to 4 and the sendNext() that follows the answer completes it.
    while (!keystrokes_.empty() && keystrokes_.front().sent == keystrokes_.front().events.size()) {
        Keystroke finished = std::move(keystrokes_.front());
        keystrokes_.pop_front();
        finished.done(finished.allTaken);
    }
    if (keystrokes_.empty()) {
        return;
    }
    Keystroke& current = keystrokes_.front();
    const KeysymChord::KeyEvent event = current.events[current.sent++];
    QDBusMessage notify = portal_.methodCall(DesktopPortalNames::remoteDesktopInterface,
                                             QStringLiteral("NotifyKeyboardKeysym"));
    // The C++ types fix the D-Bus signature: object path, options map, signed 32-bit keysym,
    // unsigned 32-bit state (1 down, 0 up).
    notify << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << QVariantMap() << event.keysym
           << static_cast<std::uint32_t>(event.pressed ? 1 : 0);
    awaitingAnswer_ = true;
    auto* watcher = new QDBusPendingCallWatcher(portal_.connection.asyncCall(notify));
    // The lambda's shared pointer keeps the queue alive until the answered watcher is deleted.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [queue = shared_from_this()](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         queue->handleAnswer(!answered->isError());
                     });
}

void RemoteDesktopKeyEventQueue::handleAnswer(bool taken) {
    awaitingAnswer_ = false;
    // The front is still the keystroke that was answered, since only sendNext() removes entries.
    // One failed event keeps `allTaken` false for the rest of the keystroke.
    keystrokes_.front().allTaken = keystrokes_.front().allTaken && taken;
    sendNext();
}

} // namespace velmora
