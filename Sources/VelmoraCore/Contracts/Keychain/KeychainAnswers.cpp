/*
 * Stores a changed state before emitting, so directly connected slots read the new one.
 */
#include "KeychainAnswers.h"

namespace velmora {

void KeychainAnswers::setState(State state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    Q_EMIT stateChanged(state);
}

} // namespace velmora
