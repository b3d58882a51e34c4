/*
 * Forwards keystrokes to X11KeystrokeSender over one kept connection, which isOffered and send
 * both fetch through current(), so a closed one is replaced at the next call.
 */
#include "X11KeystrokeRoad.h"

#include "X11Display.h"
#include "X11KeyboardConnection.h"
#include "X11KeystrokeSender.h"

#include <utility>

namespace velmora {

X11KeystrokeRoad::X11KeystrokeRoad(QString displayName)
    : connection_(std::make_unique<X11KeyboardConnection>(std::move(displayName))) {}

X11KeystrokeRoad::~X11KeystrokeRoad() = default;

KeystrokeRoadKind X11KeystrokeRoad::kind() const {
    return KeystrokeRoadKind::x11Keystrokes;
}

// The const covers the pointer only: asking may open or replace the connection behind it.
bool X11KeystrokeRoad::isOffered() const {
    const X11Display& connection = connection_->current();
    return connection.isOpen() && offersXTest(connection.get());
}

void X11KeystrokeRoad::send(SyntheticKeystroke keystroke, Completion done) {
    done(X11KeystrokeSender::send(keystroke, connection_->current()));
}

} // namespace velmora
