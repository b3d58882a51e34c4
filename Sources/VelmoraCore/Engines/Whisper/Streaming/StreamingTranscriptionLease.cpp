/*
 * Keeps the current owner's token in one slot under a mutex: acquire() fills it only when empty,
 * release() empties it only for an equal token.
 */
#include "StreamingTranscriptionLease.h"

namespace velmora {

std::optional<StreamingTranscriptionLease::Token> StreamingTranscriptionLease::acquire() {
    const std::lock_guard lock(mutex_);
    if (owner_) {
        return std::nullopt;
    }
    owner_ = Token{QUuid::createUuid()};
    return owner_;
}

void StreamingTranscriptionLease::release(const Token& token) {
    const std::lock_guard lock(mutex_);
    if (owner_ == token) {
        owner_.reset();
    }
}

} // namespace velmora
